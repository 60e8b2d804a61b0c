#pragma once
// Memory blocks reached by handle, with lock counts: frames travel between
// the camera, the codec and the windows as handles, and each user locks the
// block to get its address. Handles can be passed between threads; the store
// is guarded by one lock. Blocks never move, so an address stays valid until
// the block is freed.

#include <cstddef>
#include <cstdint>

using BlockHandle = std::uintptr_t;  // 0: no block

namespace blockstore {

// A new block of size bytes (zeroed when zeroFill), or 0.
BlockHandle Alloc(std::size_t size, bool zeroFill = false);
// The block's address, counting one more lock; null for an unknown handle.
void* Lock(BlockHandle handle);
// Counts one lock less; returns whether the block is still locked.
bool Unlock(BlockHandle handle);
// Frees the block whatever its lock count; unknown handles are ignored.
void Free(BlockHandle handle);
std::size_t Size(BlockHandle handle);
int LockCount(BlockHandle handle);
// Number of live blocks (for leak checks in tests).
std::size_t LiveBlocks();

}  // namespace blockstore
