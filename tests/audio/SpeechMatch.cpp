#include "SpeechMatch.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "audio/gsm/Gsm610Codec.h"
#include "audio/wavfile/WavFileReader.h"

namespace speech {

std::string MakeSpeech(const std::string& dir, const std::string& name, const std::string& text) {
    std::string raw = dir + "/" + name + "-22k.wav";
    std::string out = dir + "/" + name + ".wav";
    // sox -R: the same dither every run, so a clip is the same every run.
    std::string command = "espeak-ng -w '" + raw + "' '" + text + "' >/dev/null 2>&1 && sox -R '" + raw +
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

namespace {

// A file in a sox working folder.
std::string File(const QTemporaryDir& folder, const char* name) { return folder.filePath(name).toStdString(); }

bool WriteRaw(const std::string& path, const Samples& signal) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(signal.data()), std::streamsize(signal.size() * sizeof(std::int16_t)));
    return bool(out);
}

std::vector<unsigned char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

// The bytes of the "data" chunk of a RIFF WAVE file.
std::vector<unsigned char> DataChunk(const std::vector<unsigned char>& file) {
    for (std::size_t at = 12; at + 8 <= file.size();) {
        std::uint32_t size = Le32(&file[at + 4]);
        std::size_t end = std::min(file.size(), at + 8 + std::size_t(size));
        if (std::equal(file.begin() + long(at), file.begin() + long(at) + 4, "data")) {
            return std::vector<unsigned char>(file.begin() + long(at) + 8, file.begin() + long(end));
        }
        at = at + 8 + size + (size & 1);
    }
    return {};
}

// Codes the signal into folder/gsm.wav with sox; whether that worked.
bool SoxEncode(const QTemporaryDir& folder, const Samples& signal) {
    if (!folder.isValid() || !WriteRaw(File(folder, "in.raw"), signal)) return false;
    std::string command = "sox -R -t s16 -r 8000 -c 1 '" + File(folder, "in.raw") + "' -t wav -e gsm-full-rate '" +
                          File(folder, "gsm.wav") + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace

std::vector<unsigned char> SoxGsmBlocks(const Samples& signal) {
    QTemporaryDir folder;
    if (!SoxEncode(folder, signal)) return {};
    return DataChunk(ReadAll(File(folder, "gsm.wav")));
}

Samples GsmRoundTrip(const Samples& signal) {
    QTemporaryDir folder;
    if (!SoxEncode(folder, signal)) return {};
    std::string command =
        "sox '" + File(folder, "gsm.wav") + "' -t s16 -r 8000 -c 1 '" + File(folder, "out.raw") + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    std::vector<unsigned char> bytes = ReadAll(File(folder, "out.raw"));
    Samples decoded(bytes.size() / sizeof(std::int16_t));
    std::memcpy(decoded.data(), bytes.data(), decoded.size() * sizeof(std::int16_t));
    decoded.resize(std::min(decoded.size(), signal.size() / Gsm610Codec::kBlockSamples * Gsm610Codec::kBlockSamples));
    return decoded;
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

Match MatchSpeech(const Samples& sent, const Samples& received, int maxDriftMs, long window) {
    Match match;
    if (sent.empty() || received.empty()) return match;
    const long n = static_cast<long>(sent.size());
    long global = GlobalLag(sent, received);
    // The player runs dry only between deliveries, so a gap never falls
    // inside one: each window of `sent` (by default one delivery) is aligned
    // on its own.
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
