#include "audio/WaveOutPort.h"

#include "audio/EchoPath.h"
#include "audio/SoundBackend.h"

namespace {
constexpr int kWriteTimeoutMs = 50;  // the device thread looks at its running flag this often
}

std::unique_ptr<WaveOutPort> WaveOutPort::Open(Callback callback, void* instance, EchoPath* echo, std::string* error) {
    std::unique_ptr<PcmSink> sink = SoundBackend::OpenOutput(error);
    if (!sink) return nullptr;
    auto port = std::make_unique<WaveOutPort>(std::move(sink), callback, instance, echo);
    if (!port->decoder_.IsValid()) {
        *error = "cannot create the GSM 06.10 coder";
        return nullptr;
    }
    if (!port->deviceThread_.Start(&WaveOutPort::DeviceProcedure, port.get())) {
        *error = "cannot start the playback thread";
        return nullptr;
    }
    return port;
}

WaveOutPort::WaveOutPort(std::unique_ptr<PcmSink> sink, Callback callback, void* instance, EchoPath* echo)
    : sink_(std::move(sink)), callback_(callback), instance_(instance), echo_(echo) {}

WaveOutPort::~WaveOutPort() {
    Reset();
    deviceThread_.Stop();
}

bool WaveOutPort::PrepareHeader(WaveBuffer* buffer) {
    if (!buffer || !buffer->data) return false;
    buffer->flags |= wave::kPrepared;
    buffer->device = this;
    return true;
}

bool WaveOutPort::UnprepareHeader(WaveBuffer* buffer) {
    std::lock_guard<std::mutex> guard(queueLock_);
    if (!buffer || (buffer->flags & wave::kInQueue)) return false;
    buffer->flags &= ~wave::kPrepared;
    return true;
}

bool WaveOutPort::Write(WaveBuffer* buffer) {
    if (!buffer || !(buffer->flags & wave::kPrepared)) return false;
    std::lock_guard<std::mutex> guard(queueLock_);
    if (buffer->flags & wave::kInQueue) return false;
    buffer->flags = (buffer->flags & ~wave::kDone) | wave::kInQueue;
    written_.push_back(buffer);
    writtenEvent_.Set();
    return true;
}

void WaveOutPort::Reset() {
    bool wasRunning = deviceThread_.Running();
    deviceThread_.Stop();
    sink_->Drop();
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(queueLock_);
            if (written_.empty()) break;
        }
        ReturnOldest();
    }
    if (wasRunning) deviceThread_.Start(&WaveOutPort::DeviceProcedure, this);
}

void WaveOutPort::ReturnOldest() {
    WaveBuffer* buffer = nullptr;
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        if (written_.empty()) return;
        buffer = written_.front();
        written_.pop_front();
        buffer->flags = (buffer->flags & ~wave::kInQueue) | wave::kDone;
    }
    callback_(this, wave::kOutDone, instance_, buffer);
}

bool WaveOutPort::PlayBlock(const unsigned char* block, const WorkerThread* thread) {
    std::int16_t samples[Gsm610Codec::kBlockSamples];
    decoder_.Decode(block, samples);
    if (echo_) echo_->Played(samples, Gsm610Codec::kBlockSamples, sink_->DelaySamples());
    int done = 0;
    while (done < Gsm610Codec::kBlockSamples) {
        if (!thread->Running()) return false;
        int put = sink_->Write(samples + done, Gsm610Codec::kBlockSamples - done, kWriteTimeoutMs);
        if (put < 0) return false;  // the device failed: the rest of the buffer is not played
        done += put;
    }
    return true;
}

int WaveOutPort::DeviceProcedure(WorkerThread* thread) {
    auto* port = static_cast<WaveOutPort*>(thread->Context());
    while (thread->Running()) {
        WaveBuffer* buffer = nullptr;
        {
            std::lock_guard<std::mutex> guard(port->queueLock_);
            if (port->written_.empty()) {
                port->writtenEvent_.Reset();
            } else {
                buffer = port->written_.front();
            }
        }
        if (!buffer) {
            Event::WaitAny({&port->writtenEvent_, &thread->StopEvent()});
            continue;
        }
        // The buffer stays queued, and so untouched by its owner, while it plays.
        for (std::uint32_t offset = 0; offset + Gsm610Codec::kBlockBytes <= buffer->bufferLength;
             offset += Gsm610Codec::kBlockBytes) {
            if (!port->PlayBlock(buffer->data + offset, thread)) break;
        }
        if (!thread->Running()) break;  // Reset gives the buffer back
        port->ReturnOldest();
    }
    return 0;
}
