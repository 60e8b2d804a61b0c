#pragma once
// The process-wide state of the codec driver module: loaded by file name on
// the first codec object, shared by all of them, freed and unloaded with the
// last. Every codec request goes through Send, which calls the module's
// DriverProc with the module handle as the driver handle. While no module is
// loaded (missing file, no DriverProc, DRV_LOAD refused) Send answers
// kIcErrError without calling anything, so no video flows but nothing breaks.
//
// The module is found as libkxvc.so beside the executable, else in
// ../lib/kovany-phone/ from it (an installed program), or at the path in
// the environment variable KOVANY_CODEC_MODULE when that is set.

#include <atomic>
#include <cstdint>
#include <string>

#include "video/DriverMessages.h"

class CodecDriver {
  public:
    static CodecDriver& Instance();

    // Counts one codec object more; the first one loads the module and sends
    // DRV_LOAD and DRV_ENABLE. UI thread.
    void AddUser();
    // Counts one codec object less; the last one sends DRV_FREE and unloads.
    // UI thread.
    void RemoveUser();
    // Opens an instance in kIcModeCompress or kIcModeDecompress with DRV_OPEN
    // and returns its id as the driver returned it (0 without a module).
    std::uintptr_t Open(std::uint32_t mode);
    // Calls DriverProc; kIcErrError without a module. Any thread, while a
    // codec object is alive.
    DriverResult Send(std::uintptr_t instanceId, std::uint32_t message, DriverParam param1 = 0, DriverParam param2 = 0);

    int IsLoaded() const { return entry_.load() != nullptr; }
    int UseCount() const { return useCount_; }
    // Where the next load looks for the module.
    static std::string ModulePath();

  private:
    CodecDriver() = default;
    void Load();
    void Unload();

    void* module_ = nullptr;     // UI thread only
    std::int32_t useCount_ = 0;  // UI thread only
    IcOpen openRecord_{};        // UI thread only, filled before every DRV_OPEN
    // Written by the UI thread when the module is loaded or unloaded, read by
    // every thread that sends a request (the compress and receive threads
    // only run while a codec object keeps the module loaded).
    std::atomic<DriverProcFunction> entry_{nullptr};
    std::atomic<std::uintptr_t> driverHandle_{0};
};
