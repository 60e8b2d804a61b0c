// V4L2 camera: how old the grabbed frame is when grabs are slower than the
// camera (a slow line asks for a frame only every few hundred milliseconds).
// Two recorded cameras film one frame every 33 ms into their four buffers;
// a grabber takes a frame every grab period through the driver (its reader
// keeps the buffers moving and the newest frame), and from the second
// camera by one plain dequeue of the first filled buffer, the way a driver
// without a reader grabs. Prints the mean and worst age of the grabbed
// frame against the camera period for each.
//
// Usage: capture_frame_age_bench [grabs per period]   (default 8)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/fakes/FakeV4l2Device.h"
#include "video/BitmapInfo.h"
#include "video/v4l2/V4l2Driver.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 176;
constexpr int kHeight = 144;
constexpr int kCameraPeriodMs = 33;

double MsSince(Clock::time_point then) {
    return std::chrono::duration<double, std::milli>(Clock::now() - then).count();
}

// A camera filming numbered frames (the number in the first four bytes)
// into a device, noting when each was filmed.
class Filming {
  public:
    explicit Filming(std::vector<FakeV4l2Device*> devices) : devices_(std::move(devices)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~Filming() {
        stop_ = true;
        thread_.join();
    }
    // When frame number n was filmed.
    Clock::time_point FilmedAt(std::uint32_t n) {
        std::lock_guard<std::mutex> guard(lock_);
        return filmed_.at(n);
    }

  private:
    void Run() {
        std::vector<unsigned char> frame(std::size_t(kWidth) * 3 * kHeight, 0x40);
        Clock::time_point next = Clock::now();
        for (std::uint32_t n = 0; !stop_; ++n) {
            {
                std::lock_guard<std::mutex> guard(lock_);
                filmed_.push_back(Clock::now());
            }
            std::memcpy(frame.data(), &n, sizeof n);
            for (FakeV4l2Device* device : devices_) device->Film(frame);  // lost when every buffer is held
            next += std::chrono::milliseconds(kCameraPeriodMs);
            std::this_thread::sleep_until(next);
        }
    }
    std::vector<FakeV4l2Device*> devices_;
    std::mutex lock_;
    std::vector<Clock::time_point> filmed_;  // guarded by lock_
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Ages {
    double sum = 0, worst = 0;
    int count = 0;
    void Add(double ms) {
        sum += ms;
        worst = ms > worst ? ms : worst;
        ++count;
    }
};

// The frame number in a bottom-up picture (the camera's first row is last).
std::uint32_t NumberIn(const std::vector<unsigned char>& pixels) {
    std::uint32_t n = 0;
    std::memcpy(&n, pixels.data() + std::size_t(DibStride(kWidth, 24)) * (kHeight - 1), sizeof n);
    return n;
}

// Streams the device's four buffers with nobody reading them in between
// grabs, as a driver without a reader does.
bool StreamWithoutReader(FakeV4l2Device& device) {
    v4l2_requestbuffers request{};
    request.count = V4l2Driver::kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (device.Ioctl(VIDIOC_REQBUFS, &request) != 0) return false;
    for (std::uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (device.Ioctl(VIDIOC_QBUF, &buffer) != 0) return false;
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    return device.Ioctl(VIDIOC_STREAMON, &type) == 0;
}

// The first filled buffer, as a grab that dequeues once takes it.
bool OldestNumber(FakeV4l2Device& device, std::uint32_t* n) {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (device.Ioctl(VIDIOC_DQBUF, &buffer) != 0) return false;
    v4l2_buffer query = buffer;
    device.Ioctl(VIDIOC_QUERYBUF, &query);
    auto* start = static_cast<const unsigned char*>(device.Map(query.length, query.m.offset));
    if (start) std::memcpy(n, start, sizeof *n);
    device.Ioctl(VIDIOC_QBUF, &buffer);
    return start != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const int grabs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    auto newestOwned = std::make_unique<FakeV4l2Device>();
    FakeV4l2Device* newestCamera = newestOwned.get();
    FakeV4l2Device oldestCamera;
    FakeV4l2Device* oldest = &oldestCamera;
    for (FakeV4l2Device* camera : {newestCamera, oldest}) camera->current = {kWidth, kHeight};
    std::unique_ptr<V4l2Driver> driver = V4l2Driver::Open(std::move(newestOwned), "/dev/video9", "bench");
    if (!driver || !StreamWithoutReader(oldestCamera)) {
        std::fprintf(stderr, "the recorded cameras did not open\n");
        return 1;
    }
    std::vector<unsigned char> pixels(driver->Format().biSizeImage);
    Filming filming({newestCamera, oldest});
    std::printf("camera period %d ms, %d grabs per grab period\n", kCameraPeriodMs, grabs);
    for (int periodMs : {100, 500, 1900}) {
        Ages newestAges, oldestAges;
        Clock::time_point next = Clock::now() + std::chrono::milliseconds(periodMs);
        for (int g = 0; g < grabs; ++g) {
            std::this_thread::sleep_until(next);
            next += std::chrono::milliseconds(periodMs);
            driver->WaitForFrame(50);
            if (driver->Capture(pixels.data())) newestAges.Add(MsSince(filming.FilmedAt(NumberIn(pixels))));
            std::uint32_t n = 0;
            if (OldestNumber(*oldest, &n)) oldestAges.Add(MsSince(filming.FilmedAt(n)));
        }
        auto print = [&](const char* what, const Ages& a) {
            if (a.count == 0) return std::printf("  %-22s no frame\n", what), void();
            std::printf("  %-22s mean age %7.1f ms (%5.2f camera periods), worst %7.1f ms (%5.2f)\n", what,
                        a.sum / a.count, a.sum / a.count / kCameraPeriodMs, a.worst, a.worst / kCameraPeriodMs);
        };
        std::printf("grab every %d ms:\n", periodMs);
        print("newest (the driver)", newestAges);
        print("first filled buffer", oldestAges);
    }
    return 0;
}
