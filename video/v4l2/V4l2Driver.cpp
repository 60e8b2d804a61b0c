#include "video/v4l2/V4l2Driver.h"

#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <cstring>

#include "video/v4l2/V4l2FrameSizes.h"

namespace {

// Answers read from VIDIOC_ENUM_FRAMESIZES at most; a device lists a few.
constexpr std::uint32_t kMaxSizeAnswers = 64;

v4l2_buffer StreamBuffer() {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    return buffer;
}

}  // namespace

std::unique_ptr<V4l2Driver> V4l2Driver::Open(std::unique_ptr<V4l2Device> device, const std::string& path,
                                             const std::string& description) {
    if (!device) return nullptr;
    std::unique_ptr<V4l2Driver> driver(new V4l2Driver(std::move(device), path, description));
    v4l2_format current{};
    current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (driver->device_->Ioctl(VIDIOC_G_FMT, &current) != 0) return nullptr;
    if (!driver->Configure(static_cast<int>(current.fmt.pix.width), static_cast<int>(current.fmt.pix.height))) {
        return nullptr;
    }
    return driver;
}

V4l2Driver::V4l2Driver(std::unique_ptr<V4l2Device> device, std::string path, std::string description)
    : device_(std::move(device)), path_(std::move(path)), description_(std::move(description)) {
    v4l2_capability caps{};
    if (device_->Ioctl(VIDIOC_QUERYCAP, &caps) == 0) {
        driverName_.assign(reinterpret_cast<const char*>(caps.driver),
                           strnlen(reinterpret_cast<const char*>(caps.driver), sizeof caps.driver));
        busInfo_.assign(reinterpret_cast<const char*>(caps.bus_info),
                        strnlen(reinterpret_cast<const char*>(caps.bus_info), sizeof caps.bus_info));
    }
}

V4l2Driver::~V4l2Driver() { StopStreaming(); }

int V4l2Driver::SetFormat(const BitmapInfoHeader& format) {
    // libv4l2 delivers every camera as 24-bit RGB, so only the size of the
    // request matters; the format reported stays uncompressed RGB.
    int height = format.biHeight < 0 ? -format.biHeight : format.biHeight;
    return Configure(format.biWidth, height);
}

int V4l2Driver::Configure(int width, int height) {
    StopStreaming();
    const v4l2_format asked = V4l2FrameLayout::Request(width, height);
    const FrameSize picture{int(asked.fmt.pix.width), int(asked.fmt.pix.height)};
    // A camera that lists no sizes is asked for the picture itself and
    // takes its nearest.
    const FrameSize camera = v4l2sizes::CameraSizeFor(v4l2sizes::FromAnswers(SizeAnswers(), {}), picture);
    v4l2_format wanted = V4l2FrameLayout::Request(camera.width, camera.height);
    V4l2FrameLayout taken;
    if (device_->Ioctl(VIDIOC_S_FMT, &wanted) != 0 || !V4l2FrameLayout::FromFormat(wanted.fmt.pix, &taken)) return 0;
    layout_ = taken;
    scaler_ = V4l2FrameScaler(layout_, picture);
    return StartStreaming();
}

int V4l2Driver::StartStreaming() {
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (device_->Ioctl(VIDIOC_REQBUFS, &request) != 0 || request.count == 0) return 0;
    for (std::uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer = StreamBuffer();
        buffer.index = i;
        if (device_->Ioctl(VIDIOC_QUERYBUF, &buffer) != 0) break;
        void* start = device_->Map(buffer.length, buffer.m.offset);
        if (!start) break;
        buffers_.push_back({start, buffer.length});
        if (device_->Ioctl(VIDIOC_QBUF, &buffer) != 0) break;
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (buffers_.size() != request.count || device_->Ioctl(VIDIOC_STREAMON, &type) != 0) {
        StopStreaming();
        return 0;
    }
    {
        std::lock_guard<std::mutex> guard(latestLock_);
        latest_.assign(std::size_t(Format().biSizeImage), 0);
        framesTaken_ = framesHandedOut_ = 0;
    }
    streaming_ = 1;
    if (!reader_.Start(&V4l2Driver::ReadProcedure, this)) {
        StopStreaming();
        return 0;
    }
    return 1;
}

void V4l2Driver::StopStreaming() {
    // The reader goes first: it is the only other user of the buffers. With
    // no reader running there is no wait to cut short, and an interrupt
    // would be left pending for the next reader's first wait.
    if (reader_.Running()) {
        stopReading_.store(1);
        device_->Interrupt();
        reader_.Stop();
        stopReading_.store(0);
    }
    if (streaming_) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        device_->Ioctl(VIDIOC_STREAMOFF, &type);
        streaming_ = 0;
    }
    for (const Buffer& buffer : buffers_) device_->Unmap(buffer.start, buffer.length);
    if (!buffers_.empty()) {
        v4l2_requestbuffers release{};
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        release.memory = V4L2_MEMORY_MMAP;
        device_->Ioctl(VIDIOC_REQBUFS, &release);
    }
    buffers_.clear();
}

BitmapInfoHeader V4l2Driver::Format() const {
    return Bgr24Header(scaler_.Picture().width, scaler_.Picture().height);
}

std::vector<v4l2_frmsizeenum> V4l2Driver::SizeAnswers() const {
    std::vector<v4l2_frmsizeenum> answers;
    v4l2_frmsizeenum size{};
    size.pixel_format = V4L2_PIX_FMT_BGR24;
    for (size.index = 0; size.index < kMaxSizeAnswers && device_->Ioctl(VIDIOC_ENUM_FRAMESIZES, &size) == 0;
         ++size.index) {
        answers.push_back(size);
    }
    return answers;
}

std::vector<FrameSize> V4l2Driver::FrameSizes() const {
    return v4l2sizes::Offered(v4l2sizes::FromAnswers(SizeAnswers(), {layout_.Width(), layout_.Height()}));
}

std::vector<DriverDetail> V4l2Driver::Details() const {
    return {{QT_TRANSLATE_NOOP("kovany", "장치"), description_},
            {QT_TRANSLATE_NOOP("kovany", "경로"), path_},
            {QT_TRANSLATE_NOOP("kovany", "드라이버"), driverName_},
            {QT_TRANSLATE_NOOP("kovany", "버스"), busInfo_}};
}

int V4l2Driver::ReadProcedure(WorkerThread* thread) {
    auto* self = static_cast<V4l2Driver*>(thread->Context());
    while (thread->Running() && !self->stopReading_.load()) {
        if (self->device_->WaitForFrame(kReadWaitMs)) self->TakeFilledBuffers();
        // A gone device answers every wait at once: retrying would spin.
        if (self->device_->Lost()) {
            self->ReportLost();
            break;
        }
    }
    return 0;
}

void V4l2Driver::ReportLost() {
    std::function<void()> lost;
    {
        std::lock_guard<std::mutex> guard(lostLock_);
        if (lost_) return;
        lost_ = true;
        lost = onLost_;
    }
    if (lost) lost();
}

void V4l2Driver::OnLost(std::function<void()> lost) {
    bool already = false;
    {
        std::lock_guard<std::mutex> guard(lostLock_);
        onLost_ = lost;
        already = lost_;
    }
    if (already && lost) lost();
}

void V4l2Driver::Requeue(v4l2_buffer& buffer) { device_->Ioctl(VIDIOC_QBUF, &buffer); }

void V4l2Driver::TakeFilledBuffers() {
    // The camera fills its buffers in turn and they wait, oldest first,
    // until dequeued. Take all of them (never more than it has) and keep
    // the newest whole one; a frame the device marks as damaged or that is
    // cut short is handed back unused.
    v4l2_buffer newest{};
    bool have = false;
    for (std::size_t taken = 0; taken < buffers_.size(); ++taken) {
        v4l2_buffer buffer = StreamBuffer();
        if (device_->Ioctl(VIDIOC_DQBUF, &buffer) != 0) break;  // EAGAIN: no more filled
        if (!IsWholeFrame(buffer)) {
            Requeue(buffer);
            continue;
        }
        if (have) Requeue(newest);
        newest = buffer;
        have = true;
    }
    if (!have) return;
    const Buffer& mapped = buffers_[newest.index];
    {
        std::lock_guard<std::mutex> guard(latestLock_);
        if (scaler_.Convert(static_cast<const unsigned char*>(mapped.start), FilledBytes(newest), latest_.data())) {
            ++framesTaken_;
        }
    }
    frameTaken_.notify_all();
    Requeue(newest);
}

int V4l2Driver::WaitForFrame(int timeoutMs) {
    std::unique_lock<std::mutex> guard(latestLock_);
    return frameTaken_.wait_for(guard, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                                [this] { return framesTaken_ != framesHandedOut_; })
               ? 1
               : 0;
}

int V4l2Driver::Capture(unsigned char* pixels) {
    if (!streaming_ || !pixels) return 0;
    std::lock_guard<std::mutex> guard(latestLock_);
    if (framesTaken_ == framesHandedOut_) return 0;
    std::copy(latest_.begin(), latest_.end(), pixels);
    framesHandedOut_ = framesTaken_;
    return 1;
}

std::size_t V4l2Driver::FilledBytes(const v4l2_buffer& buffer) const {
    return std::min<std::size_t>(buffer.bytesused, buffers_[buffer.index].length);
}

bool V4l2Driver::IsWholeFrame(const v4l2_buffer& buffer) const {
    return buffer.index < buffers_.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR) &&
           FilledBytes(buffer) >= layout_.FrameBytes();
}
