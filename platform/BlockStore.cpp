#include "platform/BlockStore.h"

#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
    int locks = 0;
};

struct Store {
    std::mutex lock;
    std::unordered_map<BlockHandle, Block> blocks;  // guarded by lock
    BlockHandle next = 1;                           // guarded by lock
};

Store& TheStore() {
    static Store store;
    return store;
}

}  // namespace

namespace blockstore {

BlockHandle Alloc(std::size_t size, bool zeroFill) {
    Block block;
    block.bytes.reset(zeroFill ? new (std::nothrow) unsigned char[size]() : new (std::nothrow) unsigned char[size]);
    if (!block.bytes) return 0;
    block.size = size;
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    BlockHandle handle = store.next++;
    store.blocks.emplace(handle, std::move(block));
    return handle;
}

void* Lock(BlockHandle handle) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    auto found = store.blocks.find(handle);
    if (found == store.blocks.end()) return nullptr;
    ++found->second.locks;
    return found->second.bytes.get();
}

bool Unlock(BlockHandle handle) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    auto found = store.blocks.find(handle);
    if (found == store.blocks.end()) return false;
    if (found->second.locks > 0) --found->second.locks;
    return found->second.locks > 0;
}

void Free(BlockHandle handle) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    store.blocks.erase(handle);
}

std::size_t Size(BlockHandle handle) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    auto found = store.blocks.find(handle);
    return found == store.blocks.end() ? 0 : found->second.size;
}

int LockCount(BlockHandle handle) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    auto found = store.blocks.find(handle);
    return found == store.blocks.end() ? 0 : found->second.locks;
}

std::size_t LiveBlocks() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    return store.blocks.size();
}

}  // namespace blockstore
