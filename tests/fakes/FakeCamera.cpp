#include "tests/fakes/FakeCamera.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

FakeCamera::FakeCamera(std::shared_ptr<FakeCameraState> state) : state_(std::move(state)), current_(state_->size) {}

int FakeCamera::SetFormat(const BitmapInfoHeader& format) {
    state_->formatsAsked.push_back(format);
    FrameSize wanted{format.biWidth, format.biHeight};
    const auto& sizes = state_->sizes;
    if (std::find(sizes.begin(), sizes.end(), wanted) != sizes.end()) current_ = wanted;
    return 1;
}

BitmapInfoHeader FakeCamera::Format() const {
    BitmapInfoHeader format{};
    format.biSize = sizeof format;
    format.biWidth = current_.width;
    format.biHeight = current_.height;
    format.biPlanes = 1;
    format.biBitCount = state_->bitCount;
    format.biCompression = state_->compression;
    format.biSizeImage = static_cast<std::uint32_t>(
        state_->compression == kBiRgb ? DibStride(current_.width, state_->bitCount) * current_.height
                                      : std::int64_t(state_->bitCount) * current_.width * current_.height / 8);
    return format;
}

int FakeCamera::HasProperty(int kind) const {
    if (kind == 1) return state_->sourceDialog;
    if (kind == 2) return state_->displayDialog;
    return kind == 0;
}

int FakeCamera::WaitForFrame(int timeoutMs) {
    {
        std::lock_guard<std::mutex> guard(state_->waitsLock);
        state_->waits.push_back({std::this_thread::get_id(), timeoutMs});
    }
    if (state_->onWait) state_->onWait();
    return 1;
}

int FakeCamera::Capture(unsigned char* pixels) {
    ++state_->captureCalls;
    if (state_->captureMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(state_->captureMs));
    if (state_->stalled.load()) return 0;
    int number = ++state_->captures;
    std::memset(pixels, number & 0xFF, Format().biSizeImage);
    return 1;
}

FakeCameraProvider::FakeCameraProvider(std::vector<std::string> descriptions, std::shared_ptr<FakeCameraState> state)
    : descriptions_(std::move(descriptions)), state_(std::move(state)) {}

std::unique_ptr<CaptureDriver> FakeCameraProvider::Open(const std::string& description) const {
    lastOpened = description;
    if (state_->openFails) return nullptr;
    return std::make_unique<FakeCamera>(state_);
}
