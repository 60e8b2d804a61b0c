#pragma once
// The driver's open instances by id. Ids start at 1 and are never reused
// while the module is loaded, so a stale id finds nothing. A request holds
// its instance while it runs, so closing an instance on one thread never
// frees it under a request on another.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "video/kxvc/CodecInstance.h"

namespace kxvc {

class InstanceTable {
  public:
    static InstanceTable& Instance();

    std::uintptr_t Open();
    void Close(std::uintptr_t id);
    // The instance, or null for an unknown id.
    std::shared_ptr<CodecInstance> Find(std::uintptr_t id);
    void CloseAll();

  private:
    std::mutex lock_;
    std::map<std::uintptr_t, std::shared_ptr<CodecInstance>> instances_;  // guarded by lock_
    std::uintptr_t nextId_ = 1;                                           // guarded by lock_
};

}  // namespace kxvc
