#pragma once
// One codec object: a compress instance and a decompress instance of the
// codec driver module, the quality put into every compression request, the
// frame counter, and the two output bitmaps the driver writes into.
//
// Frames come and go as block handles of packed bitmaps. Compress and
// Decompress hand out the handle of the same output block every time (valid
// until the matching End call); callers attach a DibBuffer view to read it.
// A null handle means the frame could not be coded; callers drop it.
//
// Threads: construction, destruction and the Begin/End calls run on the UI
// thread while the worker that codes is stopped; Compress runs on the
// channel's compress thread, Decompress on the video receive thread.
// SetQuality and RequestKeyFrame may be called from any thread.

#include <atomic>
#include <cstdint>

#include "platform/BlockStore.h"
#include "video/DibBuffer.h"

class VideoCodec {
  public:
    static constexpr std::int32_t kDefaultQuality = 7000;

    VideoCodec();
    ~VideoCodec();
    VideoCodec(const VideoCodec&) = delete;
    VideoCodec& operator=(const VideoCodec&) = delete;

    // 0 (smallest frames) .. 10000 (sharpest); used from the next Compress on.
    void SetQuality(std::int32_t quality) { quality_.store(quality); }
    std::int32_t Quality() const { return quality_.load(); }

    // Creates the compressed-frame output at the input's size and begins a
    // stream whose first frame is a key frame. Always 1.
    int BeginCompress(const DibBuffer& input);
    // Compresses one frame; keyFrameRequest 1 makes it a key frame. The
    // result's biSizeImage is the compressed byte count. Null for an empty
    // input (nothing sent, counter unchanged) or a failed request.
    BlockHandle Compress(const DibBuffer& input, int keyFrameRequest) {
        return Compress(input, keyFrameRequest, quality_.load());
    }
    // The same at the given quality instead of the stored one (a frame coded
    // again coarser).
    BlockHandle Compress(const DibBuffer& input, int keyFrameRequest, std::int32_t quality);
    // Always 1.
    int EndCompress();
    // Makes the next Compress produce a key frame, as when a compressed frame
    // never reached the peer (dropped whole from the send queue). A failed
    // Compress requests one by itself.
    void RequestKeyFrame() { keyFramePending_.store(1); }
    // Compression requests since the last BeginCompress: the next frame number.
    std::int32_t FrameCounter() const { return frameCounter_.load(); }

    // input holds the stream's format (width, height); its biCompression is
    // set to "KXVC". Creates the decoded-frame output: a bottom-up 24-bit
    // bitmap, or for outputBitsPerPixel 32 a top-down 32-bit one (blue,
    // green, red, unused: rows a screen takes as they are) when the driver
    // can write it, else the 24-bit one. Always 1.
    int BeginDecompress(DibBuffer& input, int outputBitsPerPixel = 24);
    // Decodes the compressed frame in input (biSizeImage bytes behind its
    // header) into the output. Null on failure.
    BlockHandle Decompress(const DibBuffer& input);
    // Always 1.
    int EndDecompress();

  private:
    bool BeginTopDownDecompress(BitmapInfoHeader& input);

    std::uintptr_t compressId_ = 0;                       // set at construction
    std::uintptr_t decompressId_ = 0;                     // set at construction
    std::atomic<std::int32_t> quality_{kDefaultQuality};  // written by the UI thread, read by the compress thread
    // Written by BeginCompress (UI thread, compress thread stopped) and by
    // Compress (compress thread); read by either.
    std::atomic<std::int32_t> frameCounter_{0};
    // Set by any thread and by a failed Compress; taken by the next Compress.
    std::atomic<int> keyFramePending_{0};
    DibBuffer compressOutput_;       // created by BeginCompress, written by Compress
    DibBuffer decompressOutput_;     // created by BeginDecompress, written by Decompress
    std::uint32_t scratchCkid_ = 0;  // compress thread: words the driver may write
    std::uint32_t scratchFlags_ = 0;
};
