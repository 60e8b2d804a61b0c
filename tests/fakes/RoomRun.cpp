#include "tests/fakes/RoomRun.h"

#include <time.h>

#include <algorithm>
#include <cmath>

#include "audio/EchoPath.h"
#include "audio/gsm/Gsm610Codec.h"

namespace room_run {

namespace {

constexpr int kBlock = Gsm610Codec::kBlockSamples;  // the ports hand samples over by GSM block

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

}  // namespace

Result Run(const Samples& far, const Samples& near, int nearStartSamples, Room::Acoustics acoustics,
           const VoiceProcessor::Options& options, VoiceProcessor::Engine engine) {
    Room room(acoustics, near);
    room.StartNearSpeech(nearStartSamples);
    std::int64_t now = 0;  // the clock of the call: samples of true time since the start
    EchoPath path([&now] { return now; });
    path.Configure(options, engine);
    const std::size_t blocks = (far.size() + kBlock - 1) / kBlock;
    Result result;
    result.sent.assign(blocks * kBlock, 0);
    result.microphone.assign(blocks * kBlock, 0);
    result.echo.assign(blocks * kBlock, 0);
    result.nearSpeech.assign(blocks * kBlock, 0);
    for (std::size_t i = 0; i < near.size() && nearStartSamples + i < result.nearSpeech.size(); ++i) {
        result.nearSpeech[nearStartSamples + i] = near[i];
    }
    Samples farBlock(kBlock);
    for (std::size_t k = 0; k <= blocks; ++k) {
        const std::int64_t position = static_cast<std::int64_t>(k) * kBlock;
        if (k < blocks) {
            std::fill(farBlock.begin(), farBlock.end(), 0);
            std::copy_n(far.begin() + position, std::min<std::size_t>(kBlock, far.size() - position), farBlock.begin());
            now = room.SpeakerTime(position);
            double start = ThreadCpuSeconds();
            path.Played(farBlock.data(), kBlock, room.ReportedDelaySamples());
            result.cpuSeconds += ThreadCpuSeconds() - start;
            room.Render(position, farBlock.data(), kBlock);
        }
        if (k > 0) {
            std::int16_t* captured = result.sent.data() + position - kBlock;
            now = room.MicrophoneTime(position);
            double start = ThreadCpuSeconds();
            path.Captured(captured, kBlock, 0);
            result.cpuSeconds += ThreadCpuSeconds() - start;
        }
        if (k < blocks) {
            room.Capture(position, result.microphone.data() + position, kBlock);
            std::copy_n(result.microphone.begin() + position, kBlock, result.sent.begin() + position);
            room.Echo(position, result.echo.data() + position, kBlock);
        }
    }
    return result;
}

double Energy(const Samples& s, std::size_t from) {
    double sum = 0;
    for (std::size_t i = from; i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
    return sum;
}

double Correlation(const Samples& a, const Samples& b, std::size_t from, std::size_t to, int maxLag, int* bestLag) {
    to = std::min(to, b.size());
    double best = 0;
    if (bestLag) *bestLag = 0;
    for (int lag = 0; lag <= maxLag; ++lag) {
        double ab = 0, aa = 0, bb = 0;
        for (std::size_t i = from; i < to && i + lag < a.size(); ++i) {
            ab += static_cast<double>(a[i + lag]) * b[i];
            aa += static_cast<double>(a[i + lag]) * a[i + lag];
            bb += static_cast<double>(b[i]) * b[i];
        }
        double correlation = aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
        if (correlation > best) {
            best = correlation;
            if (bestLag) *bestLag = lag;
        }
    }
    return best;
}

}  // namespace room_run
