#pragma once
// Fakes of the two video windows for channel tests: a camera window that
// gives the built-in test pattern (moving, detailed, carrying its frame
// number), and a peer
// window that runs the real peer video stream into a picture view that keeps
// what it was shown.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "video/DibBuffer.h"
#include "video/LocalVideoSource.h"
#include "video/PeerVideoSink.h"
#include "video/PeerVideoStream.h"
#include "video/PictureView.h"

namespace testing_support {

// Points the codec driver at the built kxvc module (before the first codec object).
void UseCodecModule();

// 24-bit bottom-up picture rows of the fake camera.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;  // bottom-up rows of 3 * width bytes
};

// The test pattern's picture for frame number n, captured at clockMs.
Picture DrawTestPicture(int width, int height, std::uint32_t frameNumber, std::uint16_t clockMs = 0);
// The frame number (low 16 bits) a decoded picture carries, or -1 when none.
int ReadFrameNumber(const Picture& picture);
// Luma (BT.601) peak signal-to-noise ratio of b against a, in dB (99 for
// identical pictures): the usual measure of coding loss, which colour PSNR
// would mix with the chroma subsampling every codec does.
double Psnr(const Picture& a, const Picture& b);

class FakeLocalVideo : public LocalVideoSource {
  public:
    FakeLocalVideo(int width, int height);
    ~FakeLocalVideo() override;

    int CaptureReady() const override { return ready.load(); }
    int PictureWidth() const override { return width_; }
    int PictureHeight() const override { return height_; }
    BlockHandle GrabFrame(int update) override;
    void SetPreview(int on) override { preview.store(on); }
    // A new picture size, as after the user changed it; only while the
    // channel is paused or stopped.
    void Resize(int width, int height);

    std::atomic<int> ready{1};
    std::atomic<int> preview{1};
    std::atomic<int> grabs{0};       // GrabFrame(1) calls
    std::atomic<int> emptyGrabs{0};  // the next this many grabs give no frame
    std::atomic<int> stampClock{0};  // 1: frames carry the real capture time (else 0, reproducible)

  private:
    int width_;
    int height_;
    DibBuffer frame_;  // capture and compress threads, serialised by the channel
    std::atomic<int> hasFrame_{0};
};

class FakePictureView : public PictureView {
  public:
    void ShowFrame(BlockHandle frame) override;
    void SetStream(PeerVideoStream* stream) { stream_ = stream; }
    // The picture held now, copied as a paint would read it (empty when none).
    Picture Current();
    std::atomic<int> framesShown{0};
    std::atomic<int> clears{0};

  private:
    PeerVideoStream* stream_ = nullptr;
    std::mutex lock_;
    DibBuffer current_;  // guarded by the stream's frame lock and lock_
};

class FakePeerWindow : public PeerVideoSink {
  public:
    FakePeerWindow();
    int StartStream(const StreamFormat& format) override;
    void ReceiveFrame(const unsigned char* payload, std::uint32_t length) override;
    void StopStream() override;
    void ShowPeerWindow() override { shows.fetch_add(1); }

    FakePictureView view;
    PeerVideoStream stream;
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<int> shows{0};
    std::atomic<int> framesReceived{0};
};

}  // namespace testing_support
