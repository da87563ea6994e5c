// The physics library's small blocks from a pool of ours, filled at load.
#pragma once

#include <cstddef>

namespace sky::physics_memory {

// The largest block the pool serves (a broadphase tree node fits).
inline constexpr size_t kBlockBytes = 64;

// Makes sure at least `blocks` spare blocks are ready, allocating what is
// missing now; called at load, as colliders are added. A steady frame then
// finds its tree nodes here instead of asking the heap.
void ReserveSpare(size_t blocks);
// Blocks ready to be handed out.
size_t Spare();
// Whether the physics library allocates through the pool (false only if
// its default allocator lays blocks out in a way the pool cannot share).
bool Installed();

}  // namespace sky::physics_memory
