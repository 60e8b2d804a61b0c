#include "video/kxvc/InstanceTable.h"

namespace kxvc {

InstanceTable& InstanceTable::Instance() {
    static InstanceTable table;
    return table;
}

std::uintptr_t InstanceTable::Open() {
    auto instance = std::make_shared<CodecInstance>();
    std::lock_guard<std::mutex> guard(lock_);
    std::uintptr_t id = nextId_++;
    instances_.emplace(id, std::move(instance));
    return id;
}

void InstanceTable::Close(std::uintptr_t id) {
    std::shared_ptr<CodecInstance> closing;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = instances_.find(id);
        if (found == instances_.end()) return;
        closing = std::move(found->second);
        instances_.erase(found);
    }
    // The coder is torn down here, outside the table's lock.
}

std::shared_ptr<CodecInstance> InstanceTable::Find(std::uintptr_t id) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = instances_.find(id);
    return found == instances_.end() ? nullptr : found->second;
}

void InstanceTable::CloseAll() {
    std::map<std::uintptr_t, std::shared_ptr<CodecInstance>> closing;
    std::lock_guard<std::mutex> guard(lock_);
    closing.swap(instances_);
}

}  // namespace kxvc
