#include "audio/RingPlayer.h"

#include <algorithm>
#include <cmath>

#include "audio/PcmFormat.h"
#include "audio/SoundBackend.h"

namespace {

constexpr int kBlockSamples = 160;          // 20 ms
constexpr int kWriteTimeoutMs = 50;         // the device thread looks at its running flag this often
constexpr int kBurstSamples = 3200;         // 0.4 s
constexpr int kSecondBurstStart = 4800;     // after a 0.2 s pause
constexpr int kRampSamples = 80;            // 10 ms fade in and out: a burst starts and ends without a click
constexpr double kAmplitude = 0.2 * 32767;  // of each of the two tones
constexpr double kLowHz = 400;
constexpr double kHighHz = 450;
constexpr double kTwoPi = 6.283185307179586;

}  // namespace

std::int16_t RingPlayer::SampleAt(std::int64_t index) {
    int inCycle = static_cast<int>(index % kCycleSamples);
    int inBurst = inCycle < kSecondBurstStart ? inCycle : inCycle - kSecondBurstStart;
    if (inBurst >= kBurstSamples) return 0;
    double envelope = std::min(1.0, std::min(inBurst, kBurstSamples - 1 - inBurst) / double(kRampSamples));
    double t = static_cast<double>(inCycle) / pcm::kSampleRate;
    double tones = std::sin(kTwoPi * kLowHz * t) + std::sin(kTwoPi * kHighHz * t);
    return static_cast<std::int16_t>(std::lround(kAmplitude * envelope * tones));
}

bool RingPlayer::Start(std::string* error) {
    if (sink_) return true;
    // Without the player's fallback to a silent device and without its
    // report on stderr: a ring nobody can hear is no ring, and the call's
    // player reports a device that cannot open.
    std::string device = SoundBackend::ConfiguredDevice(SoundBackend::Direction::Output);
    std::string reason;
    sink_ = SoundBackend::OpenSink(device, &reason);
    if (!sink_) {
        *error =
            "cannot open output device '" + (device.empty() ? std::string("default") : device) + "' (" + reason + ")";
        return false;
    }
    if (!deviceThread_.Start(&RingPlayer::DeviceProcedure, this)) {
        sink_.reset();
        *error = "cannot start the ring's thread";
        return false;
    }
    return true;
}

void RingPlayer::Stop() {
    deviceThread_.Stop();
    if (!sink_) return;
    sink_->Drop();
    sink_.reset();
}

int RingPlayer::DeviceProcedure(WorkerThread* thread) {
    PcmSink& sink = *static_cast<RingPlayer*>(thread->Context())->sink_;
    std::int16_t block[kBlockSamples];
    std::int64_t next = 0;  // position of block[0] in the ring
    int filled = 0;         // samples of block not yet taken by the device
    int offset = 0;
    while (thread->Running()) {
        if (offset == filled) {
            for (int i = 0; i < kBlockSamples; ++i) block[i] = SampleAt(next + i);
            next += kBlockSamples;
            filled = kBlockSamples;
            offset = 0;
        }
        int taken = sink.Write(block + offset, filled - offset, kWriteTimeoutMs);
        if (taken < 0) break;  // the device failed: the question goes on without a ring
        offset += taken;
    }
    return 0;
}
