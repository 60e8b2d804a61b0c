#pragma once
// A recording codec driver module for tests: a shared library exporting the
// same DriverProc as the real module, loaded by CodecDriver by file name. It
// logs every message it gets and answers like a driver that always
// succeeds, unless told to refuse loading or to fail compressions, and that
// decodes to 24-bit rows only (a begin with any other output is refused).
//
// Tests reach the log through the extra C functions below, looked up with
// dlsym on their own handle of the module (FakeDriverModule).

#include <cstdint>
#include <string>
#include <vector>

#include "video/DriverMessages.h"

struct FakeDriverCall {
    std::uint32_t message;
    std::uintptr_t instanceId;
    std::uintptr_t driverHandle;
    DriverParam param1;
    DriverParam param2;
    IcOpen open;               // DRV_OPEN: the record as received
    std::uint32_t flags;       // ICM_COMPRESS / ICM_DECOMPRESS: dwFlags
    std::int32_t frameNumber;  // ICM_COMPRESS: lFrameNum
    std::uint32_t quality;     // ICM_COMPRESS: dwQuality
    BitmapInfoHeader input;    // the input header of a format, begin or coding request
    BitmapInfoHeader output;   // the output header of a format, begin or coding request
};

extern "C" {
typedef void (*FakeDriverResetFunction)();
typedef void (*FakeDriverSetLoadResultFunction)(DriverResult result);
typedef void (*FakeDriverFailCompressionsFunction)(int count);
typedef int (*FakeDriverCallCountFunction)();
typedef int (*FakeDriverCallAtFunction)(int index, FakeDriverCall* call);
}

// The test side: holds its own handle of the fake module, so the log
// outlives the program's unload, and calls the control functions.
class FakeDriverModule {
  public:
    explicit FakeDriverModule(const std::string& path);
    ~FakeDriverModule();
    bool IsOpen() const { return handle_ != nullptr; }
    std::uintptr_t Handle() const { return reinterpret_cast<std::uintptr_t>(handle_); }

    void Reset() const { reset_(); }
    void SetLoadResult(DriverResult result) const { setLoadResult_(result); }
    void FailCompressions(int count) const { failCompressions_(count); }
    int CallCount() const { return callCount_(); }
    FakeDriverCall CallAt(int index) const;
    // The calls with this message number, in order.
    std::vector<FakeDriverCall> Calls(std::uint32_t message) const;
    // Every message number, in order.
    std::vector<std::uint32_t> Messages() const;

  private:
    void* handle_ = nullptr;
    FakeDriverResetFunction reset_ = nullptr;
    FakeDriverSetLoadResultFunction setLoadResult_ = nullptr;
    FakeDriverFailCompressionsFunction failCompressions_ = nullptr;
    FakeDriverCallCountFunction callCount_ = nullptr;
    FakeDriverCallAtFunction callAt_ = nullptr;
};
