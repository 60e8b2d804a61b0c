// The recording fake driver module (see FakeCodecDriver.h).

#include "tests/fakes/FakeCodecDriver.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct Recorder {
    std::mutex lock;
    std::vector<FakeDriverCall> calls;  // guarded by lock
    DriverResult loadResult = 1;        // guarded by lock
    int failCompressions = 0;           // guarded by lock
    std::uintptr_t nextInstance = 100;  // guarded by lock
};

Recorder& TheRecorder() {
    static Recorder recorder;
    return recorder;
}

void CopyHeader(DriverParam address, BitmapInfoHeader& into) {
    if (address) std::memcpy(&into, reinterpret_cast<const void*>(address), sizeof into);
}

// Fills in what the call carries and gives the driver's answer.
DriverResult Answer(Recorder& recorder, FakeDriverCall& call) {
    switch (call.message) {
        case kDrvLoad:
            return recorder.loadResult;
        case kDrvOpen: {
            if (call.param2) std::memcpy(&call.open, reinterpret_cast<const void*>(call.param2), sizeof call.open);
            return DriverResult(recorder.nextInstance++);
        }
        case kIcmCompressGetFormat:
        case kIcmCompressBegin:
        case kIcmDecompressGetFormat:
            CopyHeader(call.param1, call.input);
            CopyHeader(call.param2, call.output);
            return kIcErrOk;
        case kIcmDecompressBegin:
            // Decodes to the 24-bit rows it offers only.
            CopyHeader(call.param1, call.input);
            CopyHeader(call.param2, call.output);
            return call.output.biBitCount == 24 ? kIcErrOk : kIcErrBadFormat;
        case kIcmCompress: {
            auto* request = reinterpret_cast<IcCompress*>(call.param1);
            call.flags = request->dwFlags;
            call.frameNumber = request->lFrameNum;
            call.quality = request->dwQuality;
            call.input = *request->lpbiInput;
            call.output = *request->lpbiOutput;
            if (recorder.failCompressions > 0) {
                --recorder.failCompressions;
                return kIcErrError;
            }
            // The frame number stands in for the compressed bytes.
            std::memcpy(request->lpOutput, &request->lFrameNum, sizeof request->lFrameNum);
            request->lpbiOutput->biSizeImage = sizeof request->lFrameNum;
            return kIcErrOk;
        }
        case kIcmDecompress: {
            auto* request = reinterpret_cast<IcDecompress*>(call.param1);
            call.flags = request->dwFlags;
            call.input = *request->lpbiInput;
            call.output = *request->lpbiOutput;
            return kIcErrOk;
        }
        default:
            return 1;
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) DriverResult DriverProc(std::uintptr_t instanceId, std::uintptr_t driverHandle,
                                                               std::uint32_t message, DriverParam param1,
                                                               DriverParam param2) {
    Recorder& recorder = TheRecorder();
    std::lock_guard<std::mutex> guard(recorder.lock);
    FakeDriverCall call{};
    call.message = message;
    call.instanceId = instanceId;
    call.driverHandle = driverHandle;
    call.param1 = param1;
    call.param2 = param2;
    DriverResult result = Answer(recorder, call);
    recorder.calls.push_back(call);
    return result;
}

__attribute__((visibility("default"))) void FakeDriverReset() {
    Recorder& recorder = TheRecorder();
    std::lock_guard<std::mutex> guard(recorder.lock);
    recorder.calls.clear();
    recorder.loadResult = 1;
    recorder.failCompressions = 0;
}

__attribute__((visibility("default"))) void FakeDriverSetLoadResult(DriverResult result) {
    Recorder& recorder = TheRecorder();
    std::lock_guard<std::mutex> guard(recorder.lock);
    recorder.loadResult = result;
}

__attribute__((visibility("default"))) void FakeDriverFailCompressions(int count) {
    Recorder& recorder = TheRecorder();
    std::lock_guard<std::mutex> guard(recorder.lock);
    recorder.failCompressions = count;
}

__attribute__((visibility("default"))) int FakeDriverCallCount() {
    Recorder& recorder = TheRecorder();
    std::lock_guard<std::mutex> guard(recorder.lock);
    return int(recorder.calls.size());
}

__attribute__((visibility("default"))) int FakeDriverCallAt(int index, FakeDriverCall* call) {
    Recorder& recorder = TheRecorder();
    std::lock_guard<std::mutex> guard(recorder.lock);
    if (index < 0 || index >= int(recorder.calls.size())) return 0;
    *call = recorder.calls[std::size_t(index)];
    return 1;
}

}  // extern "C"
