#include "video/PeerVideoStream.h"

#include <cstdlib>
#include <cstring>

#include "platform/Trace.h"
#include "video/PictureView.h"
#include "video/VideoCodec.h"
#include "video/VideoTrace.h"

namespace {
constexpr int kCompressedBitsPerPixel = 24;
// The screen's own pixel layout, so the view paints each picture as the
// decoder wrote it, with no conversion per paint.
constexpr int kDecodedBitsPerPixel = 32;
}  // namespace

bool PeerVideoStream::AcceptsSize(const StreamFormat& format) {
    // The fields are unsigned on the wire; a "negative" size arrives as a
    // huge one and is refused with it.
    return format.width > 0 && format.height > 0 && format.width <= kMaxWidth && format.height <= kMaxHeight;
}

PeerVideoStream::PeerVideoStream(PictureView* view) : view_(view), decoder_(std::make_unique<VideoCodec>()) {}

PeerVideoStream::~PeerVideoStream() { StopStream(); }

int PeerVideoStream::StartStream(const StreamFormat& format) {
    if (!AcceptsSize(format)) return 0;
    StopStream();
    format_ = format;
    if (!compressedFrame_.Create(kCompressedBitsPerPixel, int(format.width), int(format.height))) return 0;
    compressedFrame_.Header()->biCompression = format.compression;
    compressedCapacity_ = std::uint32_t(compressedFrame_.PixelCapacity());
    decoder_->BeginDecompress(compressedFrame_, kDecodedBitsPerPixel);
    pictureWidth_ = compressedFrame_.Header()->biWidth;
    pictureHeight_ = compressedFrame_.Header()->biHeight;
    framesDecoded_ = 0;
    running_.store(1);
    return 1;
}

void PeerVideoStream::ReceiveFrame(const unsigned char* payload, std::uint32_t length) {
    if (!running_.load() || length > compressedCapacity_ || (length > 0 && !payload)) return;
    if (length > 0) std::memcpy(compressedFrame_.Pixels(), payload, length);
    compressedFrame_.Header()->biSizeImage = length;
    BlockHandle decoded = 0;
    {
        std::lock_guard<std::mutex> guard(frameLock_);
        decoded = decoder_->Decompress(compressedFrame_);
        if (decoded) {
            DibBuffer view(decoded);
            if (BitmapInfoHeader* header = view.Header()) {
                // Top-down rows have a negative height.
                const std::uint32_t rows = std::uint32_t(std::abs(header->biHeight));
                header->biSizeImage =
                    std::uint32_t(header->biBitCount) * rows * std::uint32_t(header->biWidth) / 8;
            }
        }
    }
    if (!decoded) return;
    if (++framesDecoded_ == 1) trace::Line("video first peer frame decoded");
    if (framesDecoded_ % videotrace::kFramesPerCountLine == 0)
        trace::Line("video peer frames decoded %u", framesDecoded_);
    if (windowVisible_.load() && view_) view_->ShowFrame(decoded);
}

void PeerVideoStream::StopStream() {
    if (!running_.load()) return;
    running_.store(0);
    trace::Line("video peer frames decoded %u", framesDecoded_);
    // The view lets go of the decoder's output before the decoder frees it.
    if (view_) view_->ShowFrame(0);
    {
        std::lock_guard<std::mutex> guard(frameLock_);
        decoder_->EndDecompress();
    }
    compressedFrame_.Free();
    compressedCapacity_ = 0;
}
