// The physics library's allocation hook: small blocks from a free list.
//
// The broadphase keeps the boxes of still colliders and of moving ones in two
// trees and moves a box from one to the other when a collider stops or
// starts: each move frees two nodes and takes two, and a tree caches only
// one freed node, so every such move went to the heap in the middle of a
// frame. Here freed small blocks return to a free list that was filled at
// load, and the move costs two list operations.
//
// Every block keeps, just before it, the word the library's own aligned
// allocator keeps there: the start of the heap block it was carved from.
// Pool blocks keep a tag instead. So a block the library allocated before
// the hook was installed is freed correctly through the hook too.
#include "engine/physics/physics_memory.h"

#include <LinearMath/btAlignedAllocator.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace sky::physics_memory {
namespace {

static_assert(sizeof(btDbvtNode) <= kBlockBytes);

constexpr size_t kAlignment = 16;
// The tag word before a block, padded so that blocks stay aligned.
constexpr size_t kHeader = 16;
constexpr size_t kStride = kHeader + kBlockBytes;
constexpr size_t kSlabBlocks = 128;

const char kPoolTag = 0;  // only its address is used

struct Pool {
  std::mutex mutex;
  void* free = nullptr;  // linked through each free block's first word
  size_t spare = 0;
  std::vector<void*> slabs;  // never returned: the library may free late
};

// Never destroyed: the library frees blocks during static destruction too.
Pool& ThePool() {
  static Pool* pool = new Pool;
  return *pool;
}

void*& Link(void* block) { return *static_cast<void**>(block); }
void*& TagOf(void* block) { return static_cast<void**>(block)[-1]; }

void* HeapAllocate(size_t size, int alignment) {
  const size_t align = alignment > 0 ? static_cast<size_t>(alignment) : kAlignment;
  char* real = static_cast<char*>(std::malloc(size + sizeof(void*) + align - 1));
  if (!real) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(real + sizeof(void*));
  void* block = reinterpret_cast<void*>((start + align - 1) & ~(uintptr_t{align} - 1));
  TagOf(block) = real;
  return block;
}

void* Allocate(size_t size, int alignment) {
  if (size <= kBlockBytes && alignment > 0 && static_cast<size_t>(alignment) <= kAlignment) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (void* block = pool.free) {
      pool.free = Link(block);
      --pool.spare;
      return block;
    }
  }
  return HeapAllocate(size, alignment);
}

void Free(void* block) {
  if (!block) return;
  void* tag = TagOf(block);
  if (tag != &kPoolTag) {
    std::free(tag);
    return;
  }
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  Link(block) = pool.free;
  pool.free = block;
  ++pool.spare;
}

// Installs the hook only if the library's default aligned blocks keep the
// start of their heap block in the word before them, as ours do.
bool Install() {
  void* probe = btAlignedAllocInternal(8, static_cast<int>(kAlignment));
  if (!probe) return false;
  const auto at = reinterpret_cast<uintptr_t>(probe);
  const auto real = reinterpret_cast<uintptr_t>(TagOf(probe));
  const bool sameLayout = real < at && at - real <= sizeof(void*) + kAlignment;
  btAlignedFreeInternal(probe);
  if (sameLayout) btAlignedAllocSetCustomAligned(&Allocate, &Free);
  return sameLayout;
}

// Before main: nothing of the library is freed through the hook that it
// could not have allocated itself.
const bool kInstalled = Install();

}  // namespace

void ReserveSpare(size_t blocks) {
  if (!kInstalled) return;
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  while (pool.spare < blocks) {
    const size_t count = std::max(kSlabBlocks, blocks - pool.spare);
    char* slab = static_cast<char*>(std::aligned_alloc(kAlignment, count * kStride));
    if (!slab) return;  // the heap serves them as before
    pool.slabs.push_back(slab);
    for (size_t i = 0; i < count; ++i) {
      void* block = slab + i * kStride + kHeader;
      TagOf(block) = const_cast<char*>(&kPoolTag);
      Link(block) = pool.free;
      pool.free = block;
    }
    pool.spare += count;
  }
}

size_t Spare() {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  return pool.spare;
}

bool Installed() { return kInstalled; }

}  // namespace sky::physics_memory
