#pragma once
// The installable-driver and video-compression messages that the codec
// driver module answers through its DriverProc, with the records they carry.
// Both sides of the module boundary (CodecDriver in the program, the kxvc
// module) include this one header, so the layouts always agree. Every
// parameter and result is pointer-sized, so records are passed by address.

#include <cstdint>

#include "video/BitmapInfo.h"

using DriverResult = std::intptr_t;
using DriverParam = std::intptr_t;

// DriverProc(instance id, driver handle, message, parameter 1, parameter 2).
extern "C" {
typedef DriverResult (*DriverProcFunction)(std::uintptr_t instanceId, std::uintptr_t driverHandle,
                                           std::uint32_t message, DriverParam param1, DriverParam param2);
}

// The entry point's exported name.
constexpr const char* kDriverProcName = "DriverProc";

// Installable-driver messages.
constexpr std::uint32_t kDrvLoad = 1;
constexpr std::uint32_t kDrvEnable = 2;
constexpr std::uint32_t kDrvOpen = 3;
constexpr std::uint32_t kDrvClose = 4;
constexpr std::uint32_t kDrvDisable = 5;
constexpr std::uint32_t kDrvFree = 6;

// Video-compression messages.
constexpr std::uint32_t kIcmCompressGetFormat = 0x4004;
constexpr std::uint32_t kIcmCompressBegin = 0x4007;
constexpr std::uint32_t kIcmCompress = 0x4008;
constexpr std::uint32_t kIcmCompressEnd = 0x4009;
constexpr std::uint32_t kIcmDecompressGetFormat = 0x400A;
constexpr std::uint32_t kIcmDecompressBegin = 0x400C;
constexpr std::uint32_t kIcmDecompress = 0x400D;
constexpr std::uint32_t kIcmDecompressEnd = 0x400E;

// Results of the video-compression messages.
constexpr DriverResult kIcErrOk = 0;
constexpr DriverResult kIcErrUnsupported = -1;
constexpr DriverResult kIcErrBadFormat = -2;
constexpr DriverResult kIcErrMemory = -3;
constexpr DriverResult kIcErrInternal = -4;
constexpr DriverResult kIcErrBadParam = -6;
constexpr DriverResult kIcErrBadSize = -7;
constexpr DriverResult kIcErrBadHandle = -8;
constexpr DriverResult kIcErrError = -100;

// Open modes (ICOPEN dwFlags).
constexpr std::uint32_t kIcModeCompress = 1;
constexpr std::uint32_t kIcModeDecompress = 2;

constexpr std::uint32_t kIcCompressKeyFrame = 1;  // ICCOMPRESS dwFlags
constexpr std::uint32_t kAviIfKeyFrame = 0x10;    // written to *lpdwFlags for a key frame

constexpr std::uint32_t kFourccVidc = MakeFourcc('v', 'i', 'd', 'c');
constexpr std::uint32_t kFourccKxvc = MakeFourcc('K', 'X', 'V', 'C');
constexpr std::uint32_t kCodecVersion = 0x104;

// Sent with DRV_OPEN as parameter 2; the driver writes dwError.
struct IcOpen {
    std::uint32_t dwSize;  // sizeof(IcOpen)
    std::uint32_t fccType;
    std::uint32_t fccHandler;
    std::uint32_t dwVersion;
    std::uint32_t dwFlags;
    DriverResult dwError;
    void* pV1Reserved;
    void* pV2Reserved;
    std::uint32_t dnDevNode;
};

// Sent with ICM_COMPRESS as parameter 1, its size as parameter 2.
struct IcCompress {
    std::uint32_t dwFlags;
    BitmapInfoHeader* lpbiOutput;
    void* lpOutput;
    BitmapInfoHeader* lpbiInput;
    void* lpInput;
    std::uint32_t* lpckid;
    std::uint32_t* lpdwFlags;
    std::int32_t lFrameNum;
    std::uint32_t dwFrameSize;
    std::uint32_t dwQuality;  // 0 (smallest) .. 10000 (sharpest)
    BitmapInfoHeader* lpbiPrev;
    void* lpPrev;
};

// Sent with ICM_DECOMPRESS as parameter 1, its size as parameter 2.
struct IcDecompress {
    std::uint32_t dwFlags;
    BitmapInfoHeader* lpbiInput;
    void* lpInput;
    BitmapInfoHeader* lpbiOutput;
    void* lpOutput;
    std::uint32_t ckid;
};
