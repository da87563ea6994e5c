// The physics library's small blocks: served from the pool and given back to it.
#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/physics/physics_memory.h"

namespace sky {
namespace {

// Allocates through Bullet's aligned allocator and watches the pool's spare count to tell where
// each block came from. Taking a pooled block lowers the count by one and freeing raises it again,
// while heap blocks leave it alone. Each row gives a request and whether the pool should serve it.
struct BlockCase {
  size_t size;
  int alignment;
  bool pooled;
};

TEST(PhysicsMemory, SmallBlocksComeFromThePoolAndReturnToIt) {
  ASSERT_TRUE(physics_memory::Installed());
  physics_memory::ReserveSpare(physics_memory::Spare() + 4);
  const size_t spare = physics_memory::Spare();
  ASSERT_GE(spare, 4u);
  constexpr size_t kMost = physics_memory::kBlockBytes;
  // Both limits are tried: kMost bytes still fit a pool block but one more does not, and 32 bytes
  // at alignment 64 miss the pool because of the alignment alone.
  for (BlockCase c : {BlockCase{1, 16, true}, BlockCase{kMost, 16, true}, BlockCase{kMost, 4, true},
                      BlockCase{kMost + 1, 16, false}, BlockCase{32, 64, false},
                      BlockCase{1 << 16, 16, false}}) {
    void* block = btAlignedAlloc(c.size, c.alignment);
    ASSERT_NE(block, nullptr) << c.size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % static_cast<uintptr_t>(c.alignment), 0u)
        << c.size << " at " << c.alignment;
    std::memset(block, 0xab, c.size);  // all of it is ours to write
    EXPECT_EQ(physics_memory::Spare(), c.pooled ? spare - 1 : spare) << c.size;
    btAlignedFree(block);
    EXPECT_EQ(physics_memory::Spare(), spare) << c.size;
  }
}

TEST(PhysicsMemory, AnEmptiedPoolFallsBackToTheHeap) {
  std::vector<void*> taken;
  const size_t spare = physics_memory::Spare();
  for (size_t i = 0; i < spare + 3; ++i) taken.push_back(btAlignedAlloc(48, 16));
  EXPECT_EQ(physics_memory::Spare(), 0u);
  for (void* block : taken) {
    ASSERT_NE(block, nullptr);
    std::memset(block, 0, 48);
  }
  // The three extra blocks came from the heap, so freeing them must not push the count above its
  // start.
  for (void* block : taken) btAlignedFree(block);
  EXPECT_EQ(physics_memory::Spare(), spare);
}

}  // namespace
}  // namespace sky
