#pragma once
// The peer's incoming video stream: each compressed frame from the peer is
// copied into the compressed-frame buffer, decoded by the stream's own
// decoder into its single output block (top-down 32-bit rows, the screen's
// layout, when the codec driver can write them) and handed to the picture
// view.
// The peer video window owns one stream and forwards StartStream,
// ReceiveFrame and StopStream to it.
//
// Threads: StartStream and StopStream run on the UI thread while the video
// receive thread is blocked in the format hand-over or stopped; ReceiveFrame
// runs on the video receive thread. The decoder writes its output block
// under FrameLock(), and the picture view paints that block only while it
// holds the same lock, so a paint never reads a half-decoded picture.
//
// Units: sizes in pixels, lengths in bytes.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "video/DibBuffer.h"
#include "video/PeerVideoSink.h"

class PictureView;
class VideoCodec;

class PeerVideoStream {
  public:
    // The largest picture a sender announces.
    static constexpr std::uint32_t kMaxWidth = 352;
    static constexpr std::uint32_t kMaxHeight = 288;
    // The picture size before the first stream.
    static constexpr int kInitialWidth = 176;
    static constexpr int kInitialHeight = 144;

    explicit PeerVideoStream(PictureView* view);
    ~PeerVideoStream();
    PeerVideoStream(const PeerVideoStream&) = delete;
    PeerVideoStream& operator=(const PeerVideoStream&) = delete;

    // Whether a stream of this size can be shown: positive and at most
    // kMaxWidth x kMaxHeight.
    static bool AcceptsSize(const StreamFormat& format);
    // UI thread. Begins decoding a stream of the format's size; returns 1.
    // A size that is not positive or exceeds kMaxWidth x kMaxHeight starts
    // nothing and returns 0 (a running stream is left as it was).
    int StartStream(const StreamFormat& format);
    // Video receive thread. Decodes one frame and shows it while the window
    // is visible. Dropped when no stream runs or the payload does not fit
    // the compressed-frame buffer; a frame the decoder rejects is dropped
    // and the view keeps the last good one.
    void ReceiveFrame(const unsigned char* payload, std::uint32_t length);
    // UI thread. The view shows its placeholder, then decoding ends and the
    // buffers are freed. The picture size stays.
    void StopStream();

    // UI thread: the window tells whether it is visible; decoded frames are
    // shown only while it is (default: visible, as the window starts out).
    void SetWindowVisible(int visible) { windowVisible_.store(visible ? 1 : 0); }

    int IsRunning() const { return running_.load(); }
    const StreamFormat& Format() const { return format_; }
    // The stream's picture size (176 x 144 until the first stream; kept after it).
    int PictureWidth() const { return pictureWidth_; }
    int PictureHeight() const { return pictureHeight_; }
    std::mutex& FrameLock() { return frameLock_; }

  private:
    PictureView* view_;
    std::unique_ptr<VideoCodec> decoder_;   // Begin/End on the UI thread, Decompress on the receive thread
    DibBuffer compressedFrame_;             // created by StartStream; written by ReceiveFrame
    std::uint32_t compressedCapacity_ = 0;  // bytes of its pixel area; UI thread writes while the receiver is idle
    StreamFormat format_;                   // UI thread
    int pictureWidth_ = kInitialWidth;      // UI thread
    int pictureHeight_ = kInitialHeight;    // UI thread
    std::uint32_t framesDecoded_ = 0;       // receive thread; reset by StartStream while it is idle
    std::atomic<int> running_{0};           // written on the UI thread, read by the receive thread
    std::atomic<int> windowVisible_{1};     // written on the UI thread, read by the receive thread
    std::mutex frameLock_;                  // guards the decoder's output block against painting
};
