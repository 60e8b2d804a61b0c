// The module's one entry point. The program sends the installable-driver
// messages (load, enable, open, close, free) and the video-compression
// messages of each open instance here; parameters are pointer-sized, records
// are passed by address (video/DriverMessages.h).

#include "video/DriverMessages.h"
#include "video/kxvc/InstanceTable.h"

namespace {

using kxvc::CodecInstance;
using kxvc::InstanceTable;

template <typename T>
T* As(DriverParam param) {
    return reinterpret_cast<T*>(param);
}

// Opening needs a record naming this codec: type "vidc", handler "KXVC" or
// none, a compress or decompress mode.
DriverResult OpenInstance(IcOpen* record) {
    if (!record || record->dwSize < sizeof(IcOpen) || record->fccType != kFourccVidc) return 0;
    if (record->fccHandler != kFourccKxvc && record->fccHandler != 0) return 0;
    if (!(record->dwFlags & (kIcModeCompress | kIcModeDecompress))) return 0;
    record->dwError = kIcErrOk;
    return DriverResult(InstanceTable::Instance().Open());
}

DriverResult InstanceMessage(CodecInstance& instance, std::uint32_t message, DriverParam param1, DriverParam param2) {
    switch (message) {
        case kIcmCompressGetFormat:
            return instance.CompressGetFormat(As<BitmapInfoHeader>(param1), As<BitmapInfoHeader>(param2));
        case kIcmCompressBegin:
            return instance.CompressBegin(As<BitmapInfoHeader>(param1), As<BitmapInfoHeader>(param2));
        case kIcmCompress:
            return instance.Compress(As<IcCompress>(param1), param2);
        case kIcmCompressEnd:
            return instance.CompressEnd();
        case kIcmDecompressGetFormat:
            return instance.DecompressGetFormat(As<BitmapInfoHeader>(param1), As<BitmapInfoHeader>(param2));
        case kIcmDecompressBegin:
            return instance.DecompressBegin(As<BitmapInfoHeader>(param1), As<BitmapInfoHeader>(param2));
        case kIcmDecompress:
            return instance.Decompress(As<IcDecompress>(param1), param2);
        case kIcmDecompressEnd:
            return instance.DecompressEnd();
        default:
            return kIcErrUnsupported;
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) DriverResult DriverProc(std::uintptr_t instanceId,
                                                                          std::uintptr_t /*driverHandle*/,
                                                                          std::uint32_t message, DriverParam param1,
                                                                          DriverParam param2) {
    switch (message) {
        case kDrvLoad:
        case kDrvEnable:
        case kDrvDisable:
            return 1;
        case kDrvFree:
            InstanceTable::Instance().CloseAll();
            return 1;
        case kDrvOpen:
            return OpenInstance(As<IcOpen>(param2));
        case kDrvClose:
            InstanceTable::Instance().Close(instanceId);
            return 1;
        default:
            break;
    }
    std::shared_ptr<CodecInstance> instance = InstanceTable::Instance().Find(instanceId);
    if (!instance) return kIcErrBadHandle;
    return InstanceMessage(*instance, message, param1, param2);
}
