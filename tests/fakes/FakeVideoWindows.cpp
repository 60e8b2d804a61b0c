#include "tests/fakes/FakeVideoWindows.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tests/fakes/PictureQuality.h"
#include "video/testpattern/TestPatternPicture.h"

namespace testing_support {

void UseCodecModule() {
#ifdef KXVC_MODULE
    setenv("KOVANY_CODEC_MODULE", KXVC_MODULE, 1);
#endif
}

Picture DrawTestPicture(int width, int height, std::uint32_t n, std::uint16_t clockMs) {
    Picture p{width, height, std::vector<unsigned char>(std::size_t(3) * width * height)};
    TestPatternPicture::Draw(n, width, height, p.pixels.data(), 3 * width, clockMs);
    return p;
}

int ReadFrameNumber(const Picture& p) {
    BitmapInfoHeader header{};
    header.biSize = sizeof header;
    header.biWidth = p.width;
    header.biHeight = p.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = kBiRgb;
    std::uint16_t counter = 0;
    return TestPatternPicture::ReadCounter(header, p.pixels.data(), counter) ? counter : -1;
}

double Psnr(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return 0;
    return LumaPsnr(a.pixels.data(), b.pixels.data(), a.pixels.size() / 3);
}

FakeLocalVideo::FakeLocalVideo(int width, int height) : width_(width), height_(height) {
    frame_.Create(24, width, height);
}

FakeLocalVideo::~FakeLocalVideo() { frame_.Free(); }

void FakeLocalVideo::Resize(int width, int height) {
    frame_.Free();
    width_ = width;
    height_ = height;
    frame_.Create(24, width, height);
    hasFrame_.store(0);
}

BlockHandle FakeLocalVideo::GrabFrame(int update) {
    if (!ready.load()) return 0;
    if (update) {
        int n = grabs.fetch_add(1);
        if (emptyGrabs.load() > 0) {
            emptyGrabs.fetch_sub(1);
            hasFrame_.store(0);
            return 0;
        }
        const std::uint16_t clockMs = stampClock.load() ? TestPatternPicture::ClockNow() : 0;
        Picture picture = DrawTestPicture(width_, height_, std::uint32_t(n), clockMs);
        std::memcpy(frame_.Pixels(), picture.pixels.data(), picture.pixels.size());
        hasFrame_.store(1);
    }
    return hasFrame_.load() ? frame_.Handle() : 0;
}

void FakePictureView::ShowFrame(BlockHandle frame) {
    std::lock_guard<std::mutex> guard(lock_);
    if (frame) {
        current_.Attach(frame);
        framesShown.fetch_add(1);
    } else {
        current_.Detach();
        clears.fetch_add(1);
    }
}

Picture FakePictureView::Current() {
    std::lock_guard<std::mutex> streamGuard(stream_->FrameLock());
    std::lock_guard<std::mutex> guard(lock_);
    Picture p;
    if (current_.IsEmpty()) return p;
    // The picture as bottom-up 24-bit rows, whichever rows the decoder wrote.
    DibBuffer bottomUp24;
    const DibBuffer& rows = current_.CopyAsBottomUp24(bottomUp24) ? bottomUp24 : current_;
    p.width = rows.Header()->biWidth;
    p.height = rows.Header()->biHeight;
    p.pixels.assign(rows.Pixels(), rows.Pixels() + std::size_t(3) * p.width * p.height);
    bottomUp24.Free();
    return p;
}

FakePeerWindow::FakePeerWindow() : stream(&view) { view.SetStream(&stream); }

int FakePeerWindow::StartStream(const StreamFormat& format) {
    starts.fetch_add(1);
    return stream.StartStream(format);
}

void FakePeerWindow::ReceiveFrame(const unsigned char* payload, std::uint32_t length) {
    framesReceived.fetch_add(1);
    stream.ReceiveFrame(payload, length);
}

void FakePeerWindow::StopStream() {
    stops.fetch_add(1);
    stream.StopStream();
}

}  // namespace testing_support
