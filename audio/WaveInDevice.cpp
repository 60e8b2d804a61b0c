#include "audio/WaveInDevice.h"

#include <new>

#include "wire/FrameQueue.h"

namespace {
constexpr int kBytesPerBufferUnit = 33;  // a buffer holds 33 bytes per buffer of the set
}

WaveInDevice::~WaveInDevice() {
    Close();
    Release();
}

bool WaveInDevice::Open() {
    if (port_) return true;
    lastError_.clear();
    port_ = WaveInPort::Open(&WaveInDevice::RecordingCallback, this, echo_, &lastError_);
    return port_ != nullptr;
}

bool WaveInDevice::Start(int bufferCount) {
    if (!port_ || bufferCount <= 0) return false;
    if (!buffers_.empty()) Release();  // the device must not keep pointers into the old set
    const std::uint32_t length = static_cast<std::uint32_t>(kBytesPerBufferUnit * bufferCount);
    buffers_.assign(static_cast<std::size_t>(bufferCount), WaveBuffer{});
    memory_.clear();
    memory_.resize(buffers_.size());
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        memory_[i].reset(new (std::nothrow) unsigned char[length]);
        if (!memory_[i]) continue;  // left without memory: neither prepared nor queued
        WaveBuffer& buffer = buffers_[i];
        buffer.data = memory_[i].get();
        buffer.bufferLength = length;
        if (port_->PrepareHeader(&buffer)) port_->AddBuffer(&buffer);
    }
    recording_.store(true);
    if (!port_->Start()) {
        Release();
        return false;
    }
    return true;
}

bool WaveInDevice::Stop() {
    // Cleared first, so the buffers that the reset hands back are dropped.
    recording_.store(false);
    if (!port_) return false;
    port_->Stop();
    port_->Reset();
    return true;
}

void WaveInDevice::Release() {
    Stop();
    for (WaveBuffer& buffer : buffers_) {
        if (buffer.data && port_) port_->UnprepareHeader(&buffer);
    }
    buffers_.clear();
    memory_.clear();
}

bool WaveInDevice::Close() {
    if (!port_) return false;
    Stop();
    port_.reset();
    return true;
}

void WaveInDevice::RecordingCallback(WaveInPort* port, unsigned message, void* instance, WaveBuffer* buffer) {
    if (message != wave::kInData) return;
    auto* self = static_cast<WaveInDevice*>(instance);
    if (!self->recording_.load()) return;  // neither queued nor given back
    if (FrameQueue* queue = self->targetQueue_.load()) {
        queue->AddCopy(buffer->data, static_cast<std::int32_t>(buffer->bytesRecorded));
    }
    buffer->flags = wave::kPrepared;
    port->AddBuffer(buffer);
}
