// The late echo's suppressor against made-up signals: a far end talking
// in bursts of noise, a canceller that took the direct echo away and left a
// tail ringing from 50 to 350 ms, and a near-end voice over it. Also the
// band powers it compares, on tones.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "audio/echo/BandPowers.h"
#include "audio/echo/EchoTailSuppressor.h"

namespace {

constexpr int kFrame = EchoTailSuppressor::kFrameSamples;
constexpr int kRate = 8000;
using Samples = std::vector<std::int16_t>;

std::int16_t Clip(double v) { return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0)); }

struct Signals {
    Samples reference;   // the far end: 300 ms of noise, 200 ms of silence, again
    Samples microphone;  // the direct echo, the tail and the near end
    Samples cleaned;     // what a 48 ms canceller leaves: the tail and the near end
    Samples near;
};

// seconds of the call; the near end (three tones, well above the tail) from nearFrom on.
Signals Make(int seconds, int nearFrom) {
    const int n = seconds * kRate;
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 1);
    std::vector<double> far(n);
    for (int i = 0; i < n; ++i) far[i] = (i % 4000) < 2400 ? 3000 * noise(random) : 0;
    std::vector<double> tail(2800, 0.0);
    for (int k = 400; k < 2800; ++k) tail[k] = 0.05 * noise(random) * std::exp(-k / 400.0);
    Signals s;
    s.reference.resize(n);
    s.microphone.resize(n);
    s.cleaned.resize(n);
    s.near.assign(n, 0);
    const double pi = std::acos(-1.0);
    for (int i = 0; i < n; ++i) {
        double ringing = 0;
        for (int k = 400; k < 2800 && k <= i; ++k) ringing += tail[k] * far[i - k];
        if (i >= nearFrom) {
            const double t = static_cast<double>(i) / kRate;
            s.near[i] = Clip(3000 * (std::sin(2 * pi * 310 * t) + std::sin(2 * pi * 720 * t) +
                                     std::sin(2 * pi * 1530 * t)));
        }
        s.reference[i] = Clip(far[i]);
        s.cleaned[i] = Clip(ringing + s.near[i]);
        s.microphone[i] = Clip(far[i] + ringing + s.near[i]);
    }
    return s;
}

Samples Suppressed(const Signals& s) {
    EchoTailSuppressor suppressor;
    Samples out = s.cleaned;
    for (std::size_t i = 0; i + kFrame <= out.size(); i += kFrame) {
        suppressor.Process(out.data() + i, s.microphone.data() + i, s.reference.data() + i);
    }
    return out;
}

double Energy(const Samples& s, int from, int to) {
    double sum = 0;
    for (int i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return sum;
}

TEST(EchoTailSuppressor, LearnsTheRoomsTailAndTakesItDown) {
    const Signals s = Make(6, 6 * kRate);
    const Samples out = Suppressed(s);
    // After 3 s of learning.
    const double downDb = 10 * std::log10(Energy(s.cleaned, 3 * kRate, 6 * kRate) / Energy(out, 3 * kRate, 6 * kRate));
    std::printf("tail down %.1f dB\n", downDb);
    EXPECT_GE(downDb, 12);
}

TEST(EchoTailSuppressor, NearEndOverTheTailPassesAsItWas) {
    const int nearFrom = 3 * kRate;
    const Signals s = Make(6, nearFrom);
    const Samples out = Suppressed(s);
    double outNear = 0, nearNear = 0, outOut = 0;
    for (int i = nearFrom; i < 6 * kRate; ++i) {
        outNear += static_cast<double>(out[i]) * s.near[i];
        nearNear += static_cast<double>(s.near[i]) * s.near[i];
        outOut += static_cast<double>(out[i]) * out[i];
    }
    EXPECT_GE(outNear / std::sqrt(nearNear * outOut), 0.98);
    EXPECT_GE(outNear / nearNear, 0.95) << "the near end is not turned down";
}

TEST(EchoTailSuppressor, WithoutAFarEndNothingChanges) {
    Signals s = Make(2, 0);
    std::fill(s.reference.begin(), s.reference.end(), 0);
    s.microphone = s.cleaned = s.near;
    EXPECT_TRUE(Suppressed(s) == s.near);
}

TEST(BandPowers, ATonesPowerIsInItsBand) {
    struct Case {
        double hz;
        int band;
    };
    const double pi = std::acos(-1.0);
    for (const Case& c : {Case{125, 0}, Case{1125, 4}, Case{1900, 7}, Case{3600, 14}}) {
        BandPowers powers;
        Samples frame(kFrame);
        for (int f = 0; f < 3; ++f) {
            for (int i = 0; i < kFrame; ++i) frame[i] = Clip(8000 * std::sin(2 * pi * c.hz * (f * kFrame + i) / kRate));
            powers.Add(frame.data());
        }
        const BandPowers::Bands& bands = powers.Last();
        double total = 0;
        for (float b : bands) total += b;
        EXPECT_GE(bands[c.band] / total, 0.9) << c.hz << " Hz";
    }
}

}  // namespace
