#include "tests/fakes/FakeVideoWindows.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace testing_support {

namespace {
constexpr int kCodeBlock = 16;
constexpr int kCodeBits = 10;

// Top-down row y of a bottom-up picture.
unsigned char* Row(Picture& p, int y) { return p.pixels.data() + std::size_t(p.height - 1 - y) * 3 * p.width; }
const unsigned char* Row(const Picture& p, int y) {
    return p.pixels.data() + std::size_t(p.height - 1 - y) * 3 * p.width;
}
}  // namespace

void UseCodecModule() {
#ifdef KXVC_MODULE
    setenv("KOVANY_CODEC_MODULE", KXVC_MODULE, 1);
#endif
}

Picture DrawTestPicture(int width, int height, std::uint32_t n) {
    Picture p{width, height, std::vector<unsigned char>(std::size_t(3) * width * height)};
    int squareX = int(n * 3) % (width > 32 ? width - 32 : 1);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = Row(p, y);
        for (int x = 0; x < width; ++x) {
            unsigned char* px = row + 3 * x;
            px[0] = static_cast<unsigned char>((x * 255) / width);
            px[1] = static_cast<unsigned char>((y * 255) / height);
            px[2] = static_cast<unsigned char>(((x / 4 + y / 4) % 2) ? 200 : 60);
            if (y >= height / 2 && y < height / 2 + 32 && x >= squareX && x < squareX + 32) {
                px[0] = px[1] = px[2] = 240;
            }
        }
    }
    for (int bit = 0; bit < kCodeBits && (bit + 1) * kCodeBlock <= width; ++bit) {
        unsigned char value = ((n >> (kCodeBits - 1 - bit)) & 1) ? 255 : 0;
        for (int y = 0; y < kCodeBlock && y < height; ++y) {
            std::memset(Row(p, y) + 3 * bit * kCodeBlock, value, 3 * kCodeBlock);
        }
    }
    return p;
}

int ReadFrameNumber(const Picture& p) {
    if (p.width < kCodeBits * kCodeBlock || p.height < kCodeBlock) return -1;
    int n = 0;
    for (int bit = 0; bit < kCodeBits; ++bit) {
        const unsigned char* px = Row(p, kCodeBlock / 2) + 3 * (bit * kCodeBlock + kCodeBlock / 2);
        int level = (px[0] + px[1] + px[2]) / 3;
        if (level > 64 && level < 192) return -1;
        n = n * 2 + (level >= 192 ? 1 : 0);
    }
    return n;
}

double Psnr(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size() || a.pixels.empty()) {
        return 0;
    }
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        double d = double(a.pixels[i]) - double(b.pixels[i]);
        sum += d * d;
    }
    double mse = sum / double(a.pixels.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

FakeLocalVideo::FakeLocalVideo(int width, int height) : width_(width), height_(height) {
    frame_.Create(24, width, height);
}

FakeLocalVideo::~FakeLocalVideo() { frame_.Free(); }

BlockHandle FakeLocalVideo::GrabFrame(int update) {
    if (!ready.load()) return 0;
    if (update) {
        int n = grabs.fetch_add(1);
        if (emptyGrabs.load() > 0) {
            emptyGrabs.fetch_sub(1);
            hasFrame_.store(0);
            return 0;
        }
        Picture picture = DrawTestPicture(width_, height_, std::uint32_t(n));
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
    const BitmapInfoHeader* header = current_.Header();
    p.width = header->biWidth;
    p.height = header->biHeight;
    const unsigned char* pixels = current_.Pixels();
    p.pixels.assign(pixels, pixels + std::size_t(3) * p.width * p.height);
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
