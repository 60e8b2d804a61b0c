#include "audio/WaveOutDevice.h"

#include <cstring>
#include <new>

bool WaveOutDevice::Open() {
    if (port_) return true;
    lastError_.clear();
    port_ = WaveOutPort::Open(&WaveOutDevice::PlaybackCallback, this, echo_, &lastError_);
    if (!port_) return false;
    next_ = 0;
    pending_.store(0);
    closing_.store(false);
    for (int i = 0; i < kBufferCount; ++i) {
        // A buffer without memory stays unprepared; the port refuses to play it.
        memory_[i].reset(new (std::nothrow) unsigned char[kBufferBytes]);
        buffers_[i] = WaveBuffer{};
        buffers_[i].data = memory_[i].get();
        buffers_[i].bufferLength = kBufferBytes;
        port_->PrepareHeader(&buffers_[i]);
    }
    return true;
}

bool WaveOutDevice::Play(const void* data, std::uint32_t length) {
    if (!port_ || closing_.load() || length > kBufferBytes) return false;
    // With ten pending, buffer `next` may still be playing.
    if (pending_.load() >= kBufferCount) return false;
    WaveBuffer& buffer = buffers_[next_];
    if (!buffer.data) return false;
    std::memcpy(buffer.data, data, length);
    buffer.bufferLength = length;
    buffer.flags = wave::kPrepared;
    // Counted before the write: the device may finish it before Write returns.
    pending_.fetch_add(1);
    if (!port_->Write(&buffer)) {
        pending_.fetch_sub(1);
        return false;
    }
    next_ = (next_ + 1) % kBufferCount;
    return true;
}

bool WaveOutDevice::Close() {
    if (!port_) return false;
    closing_.store(true);
    port_->Reset();  // every written buffer comes back
    for (int i = 0; i < kBufferCount; ++i) {
        port_->UnprepareHeader(&buffers_[i]);
        buffers_[i] = WaveBuffer{};
        memory_[i].reset();
    }
    port_.reset();
    return true;
}

void WaveOutDevice::PlaybackCallback(WaveOutPort*, unsigned message, void* instance, WaveBuffer*) {
    if (message != wave::kOutDone) return;
    auto* device = static_cast<WaveOutDevice*>(instance);
    device->pending_.fetch_sub(1);
    if (device->returned_) device->returned_();
}
