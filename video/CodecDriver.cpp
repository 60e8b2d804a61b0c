#include "video/CodecDriver.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace {
constexpr const char* kModuleFileName = "libkxvc.so";
constexpr const char* kModulePathVariable = "KOVANY_CODEC_MODULE";
constexpr const char* kInstalledFolder = "../lib/kovany-phone/";  // from the installed program's bin/
}  // namespace

CodecDriver& CodecDriver::Instance() {
    static CodecDriver driver;
    return driver;
}

std::string CodecDriver::ModulePath() {
    const char* overridden = std::getenv(kModulePathVariable);
    if (overridden && *overridden) return overridden;
    // Beside the executable (the build tree), else in the installed
    // program's own library folder; by absolute path, so the library search
    // path never decides which module is loaded.
    char exe[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return kModuleFileName;
    std::string folder = std::string(exe, std::size_t(length));
    folder.erase(folder.rfind('/') + 1);
    std::string beside = folder + kModuleFileName;
    std::string installed = folder + kInstalledFolder + kModuleFileName;
    return access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0 ? installed : beside;
}

void CodecDriver::AddUser() {
    ++useCount_;
    if (!module_) Load();
}

void CodecDriver::RemoveUser() {
    if (useCount_ > 0) --useCount_;
    if (useCount_ == 0 && module_) Unload();
}

void CodecDriver::Load() {
    void* module = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return;
    auto entry = reinterpret_cast<DriverProcFunction>(dlsym(module, kDriverProcName));
    const auto handle = reinterpret_cast<std::uintptr_t>(module);
    if (!entry || entry(0, handle, kDrvLoad, 0, 0) == 0) {
        dlclose(module);
        return;
    }
    module_ = module;
    driverHandle_.store(handle);
    entry_.store(entry);
    entry(0, handle, kDrvEnable, 0, 0);
}

void CodecDriver::Unload() {
    Send(0, kDrvFree);
    entry_.store(nullptr);
    driverHandle_.store(0);
    dlclose(module_);
    module_ = nullptr;
}

std::uintptr_t CodecDriver::Open(std::uint32_t mode) {
    openRecord_ = IcOpen{};
    openRecord_.dwSize = sizeof openRecord_;
    openRecord_.fccType = kFourccVidc;
    openRecord_.fccHandler = kFourccKxvc;
    openRecord_.dwVersion = kCodecVersion;
    openRecord_.dwFlags = mode;
    openRecord_.dwError = 0;
    if (!IsLoaded()) return 0;
    return std::uintptr_t(Send(0, kDrvOpen, 0, reinterpret_cast<DriverParam>(&openRecord_)));
}

DriverResult CodecDriver::Send(std::uintptr_t instanceId, std::uint32_t message, DriverParam param1,
                               DriverParam param2) {
    DriverProcFunction entry = entry_.load();
    if (!entry) return kIcErrError;
    return entry(instanceId, driverHandle_.load(), message, param1, param2);
}
