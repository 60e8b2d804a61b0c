#include "SpeechMatch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/gsm/Gsm610Codec.h"
#include "audio/wavfile/WavFileReader.h"

namespace speech {

std::string MakeSpeech(const std::string& dir, const std::string& name, const std::string& text) {
    std::string raw = dir + "/" + name + "-22k.wav";
    std::string out = dir + "/" + name + ".wav";
    std::string command = "espeak-ng -w '" + raw + "' '" + text + "' >/dev/null 2>&1 && sox '" + raw +
                          "' -r 8000 -c 1 -b 16 '" + out + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? out : std::string();
}

Samples ReadWav(const std::string& path) {
    WavFileReader reader;
    std::string error;
    if (!reader.Open(path, &error)) return {};
    Samples samples(static_cast<std::size_t>(reader.SampleCount()));
    samples.resize(static_cast<std::size_t>(reader.Read(samples.data(), static_cast<int>(samples.size()))));
    return samples;
}

Samples GsmRoundTrip(const Samples& signal) {
    Gsm610Codec encoder, decoder;
    Samples out;
    unsigned char block[Gsm610Codec::kBlockBytes];
    std::int16_t decoded[Gsm610Codec::kBlockSamples];
    for (std::size_t at = 0; at + Gsm610Codec::kBlockSamples <= signal.size(); at += Gsm610Codec::kBlockSamples) {
        encoder.Encode(signal.data() + at, block);
        decoder.Decode(block, decoded);
        out.insert(out.end(), decoded, decoded + Gsm610Codec::kBlockSamples);
    }
    return out;
}

namespace {

struct Sums {
    double cross = 0, sent = 0, received = 0;
};

// Correlation terms of sent[from, to) against received shifted by lag.
Sums Window(const Samples& sent, const Samples& received, long from, long to, long lag) {
    Sums s;
    for (long i = from; i < to; ++i) {
        long j = i + lag;
        double x = sent[static_cast<std::size_t>(i)];
        double y = (j >= 0 && j < static_cast<long>(received.size())) ? received[static_cast<std::size_t>(j)] : 0.0;
        s.cross += x * y;
        s.sent += x * x;
        s.received += y * y;
    }
    return s;
}

double Ncc(const Sums& s) { return (s.sent > 0 && s.received > 0) ? s.cross / std::sqrt(s.sent * s.received) : 0.0; }

// Lag in [low, high] with the largest correlation of the window; step coarse first.
long BestLag(const Samples& sent, const Samples& received, long from, long to, long low, long high, long step) {
    long best = low;
    double bestNcc = -2;
    for (long lag = low; lag <= high; lag += step) {
        double ncc = Ncc(Window(sent, received, from, to, lag));
        if (ncc > bestNcc) {
            bestNcc = ncc;
            best = lag;
        }
    }
    return best;
}

// The one lag of the whole clip: coarse steps of 1 ms, then refined.
long GlobalLag(const Samples& sent, const Samples& received) {
    const long n = static_cast<long>(sent.size());
    long coarse = BestLag(sent, received, 0, n, 0, static_cast<long>(received.size()) - 1, 8);
    return BestLag(sent, received, 0, n, std::max(0L, coarse - 8), coarse + 8, 1);
}

}  // namespace

double WholeClipCorrelation(const Samples& sent, const Samples& received) {
    if (sent.empty() || received.empty()) return 0;
    long lag = GlobalLag(sent, received);
    return Ncc(Window(sent, received, 0, static_cast<long>(sent.size()), lag));
}

Match MatchSpeech(const Samples& sent, const Samples& received, int maxDriftMs) {
    Match match;
    if (sent.empty() || received.empty()) return match;
    const long n = static_cast<long>(sent.size());
    long global = GlobalLag(sent, received);
    // The player runs dry only between deliveries, so a gap never falls
    // inside one: each delivery of `sent` is aligned on its own.
    const long window = 960;
    const long drift = maxDriftMs * 8L;
    Sums total;
    double weightedLag = 0;
    for (long from = 0; from < n; from += window) {
        long to = std::min(n, from + window);
        long lag = BestLag(sent, received, from, to, global - drift, global + drift, 1);
        Sums s = Window(sent, received, from, to, lag);
        total.cross += s.cross;
        total.sent += s.sent;
        total.received += s.received;
        weightedLag += s.sent * static_cast<double>(lag);
    }
    match.correlation = Ncc(total);
    match.lag = total.sent > 0 ? std::lround(weightedLag / total.sent) : global;
    return match;
}

}  // namespace speech
