#include "audio/WaveInPort.h"

#include "audio/EchoPath.h"
#include "audio/SoundBackend.h"
#include "audio/VoiceProcessingSettings.h"

namespace {
constexpr int kReadTimeoutMs = 50;  // the device thread looks at its running flag this often
}

std::unique_ptr<WaveInPort> WaveInPort::Open(Callback callback, void* instance, EchoPath* echo, std::string* error) {
    std::unique_ptr<PcmSource> source = SoundBackend::OpenInput(error);
    if (!source) return nullptr;
    auto port = std::make_unique<WaveInPort>(std::move(source), callback, instance, echo);
    if (!port->encoder_.IsValid()) {
        *error = "cannot create the GSM 06.10 coder";
        return nullptr;
    }
    if (echo) echo->Configure(voice_processing_settings::Read());
    return port;
}

WaveInPort::WaveInPort(std::unique_ptr<PcmSource> source, Callback callback, void* instance, EchoPath* echo)
    : source_(std::move(source)), callback_(callback), instance_(instance), echo_(echo) {}

WaveInPort::~WaveInPort() { Reset(); }

bool WaveInPort::PrepareHeader(WaveBuffer* buffer) {
    if (!buffer || !buffer->data) return false;
    buffer->flags |= wave::kPrepared;
    buffer->device = this;
    return true;
}

bool WaveInPort::UnprepareHeader(WaveBuffer* buffer) {
    std::lock_guard<std::mutex> guard(queueLock_);
    if (!buffer || (buffer->flags & wave::kInQueue)) return false;
    buffer->flags &= ~wave::kPrepared;
    return true;
}

bool WaveInPort::AddBuffer(WaveBuffer* buffer) {
    if (!buffer || !(buffer->flags & wave::kPrepared) || buffer->bufferLength < Gsm610Codec::kBlockBytes) {
        return false;
    }
    std::lock_guard<std::mutex> guard(queueLock_);
    if (buffer->flags & wave::kInQueue) return false;
    buffer->bytesRecorded = 0;
    buffer->flags = (buffer->flags & ~wave::kDone) | wave::kInQueue;
    queue_.push_back(buffer);
    return true;
}

bool WaveInPort::Start() {
    if (!source_->Start()) return false;
    return deviceThread_.Start(&WaveInPort::DeviceProcedure, this) == 1;
}

bool WaveInPort::Stop() {
    deviceThread_.Stop();
    source_->Stop();
    bool partlyFilled = false;
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        partlyFilled = !queue_.empty() && queue_.front()->bytesRecorded > 0;
    }
    if (partlyFilled) ReturnOldest();
    return true;
}

bool WaveInPort::Reset() {
    deviceThread_.Stop();
    source_->Stop();
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(queueLock_);
            if (queue_.empty()) return true;
        }
        ReturnOldest();
    }
}

void WaveInPort::ReturnOldest() {
    WaveBuffer* buffer = nullptr;
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        if (queue_.empty()) return;
        buffer = queue_.front();
        queue_.pop_front();
        buffer->flags = (buffer->flags & ~wave::kInQueue) | wave::kDone;
    }
    // Outside the lock: the callback gives the buffer back with AddBuffer.
    callback_(this, wave::kInData, instance_, buffer);
}

void WaveInPort::CaptureBlock(const std::int16_t* samples) {
    bool full = false;
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        if (queue_.empty()) return;  // no buffer: the block is lost
        WaveBuffer* buffer = queue_.front();
        encoder_.Encode(samples, buffer->data + buffer->bytesRecorded);
        buffer->bytesRecorded += Gsm610Codec::kBlockBytes;
        full = buffer->bytesRecorded + Gsm610Codec::kBlockBytes > buffer->bufferLength;
    }
    if (full) ReturnOldest();
}

int WaveInPort::DeviceProcedure(WorkerThread* thread) {
    auto* port = static_cast<WaveInPort*>(thread->Context());
    std::int16_t block[Gsm610Codec::kBlockSamples];
    int filled = 0;
    while (thread->Running()) {
        int got = port->source_->Read(block + filled, Gsm610Codec::kBlockSamples - filled, kReadTimeoutMs);
        if (got < 0) {
            thread->Pause(kReadTimeoutMs);  // the device failed; try again shortly
            continue;
        }
        filled += got;
        if (filled < Gsm610Codec::kBlockSamples) continue;
        filled = 0;
        if (port->echo_) port->echo_->Captured(block, Gsm610Codec::kBlockSamples, port->source_->DelaySamples());
        port->CaptureBlock(block);
    }
    return 0;
}
