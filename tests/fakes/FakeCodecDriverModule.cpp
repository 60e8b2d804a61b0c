// The test side of the recording fake driver module (see FakeCodecDriver.h).

#include <dlfcn.h>

#include "tests/fakes/FakeCodecDriver.h"

namespace {

template <typename Function>
Function Lookup(void* handle, const char* name) {
    return handle ? reinterpret_cast<Function>(dlsym(handle, name)) : nullptr;
}

}  // namespace

FakeDriverModule::FakeDriverModule(const std::string& path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    reset_ = Lookup<FakeDriverResetFunction>(handle_, "FakeDriverReset");
    setLoadResult_ = Lookup<FakeDriverSetLoadResultFunction>(handle_, "FakeDriverSetLoadResult");
    failCompressions_ = Lookup<FakeDriverFailCompressionsFunction>(handle_, "FakeDriverFailCompressions");
    callCount_ = Lookup<FakeDriverCallCountFunction>(handle_, "FakeDriverCallCount");
    callAt_ = Lookup<FakeDriverCallAtFunction>(handle_, "FakeDriverCallAt");
    if (!reset_ || !setLoadResult_ || !failCompressions_ || !callCount_ || !callAt_) {
        if (handle_) dlclose(handle_);
        handle_ = nullptr;
    }
}

FakeDriverModule::~FakeDriverModule() {
    if (handle_) dlclose(handle_);
}

FakeDriverCall FakeDriverModule::CallAt(int index) const {
    FakeDriverCall call{};
    callAt_(index, &call);
    return call;
}

std::vector<FakeDriverCall> FakeDriverModule::Calls(std::uint32_t message) const {
    std::vector<FakeDriverCall> found;
    for (int i = 0; i < CallCount(); ++i) {
        FakeDriverCall call = CallAt(i);
        if (call.message == message) found.push_back(call);
    }
    return found;
}

std::vector<std::uint32_t> FakeDriverModule::Messages() const {
    std::vector<std::uint32_t> messages;
    for (int i = 0; i < CallCount(); ++i) messages.push_back(CallAt(i).message);
    return messages;
}
