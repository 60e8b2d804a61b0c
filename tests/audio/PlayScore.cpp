#include "PlayScore.h"

#include <cmath>
#include <cstdlib>

namespace speech {

namespace {
constexpr int kSamplesPerMs = 8;
constexpr int kLoud = 500;
constexpr long kHoleSamples = 10 * kSamplesPerMs;
constexpr int kClickStep = 500;       // a step this large out of silence is heard as a tick
constexpr long kContextSamples = 40;  // 5 ms either side
constexpr double kSilentLevel = 4;    // mean level of near digital silence

double MeanLevel(const Samples& s, long from, long to) {
    if (from < 0) from = 0;
    if (to > static_cast<long>(s.size())) to = static_cast<long>(s.size());
    if (to <= from) return 0;
    double sum = 0;
    for (long i = from; i < to; ++i) sum += std::abs(static_cast<int>(s[static_cast<std::size_t>(i)]));
    return sum / static_cast<double>(to - from);
}
}  // namespace

Holes FindHoles(const Samples& played) {
    Holes holes;
    long first = 0, last = static_cast<long>(played.size()) - 1;
    while (first <= last && std::abs(played[static_cast<std::size_t>(first)]) < kLoud) ++first;
    while (last >= first && std::abs(played[static_cast<std::size_t>(last)]) < kLoud) --last;
    long run = 0;
    for (long i = first; i <= last + 1; ++i) {
        if (i <= last && played[static_cast<std::size_t>(i)] == 0) {
            ++run;
            continue;
        }
        if (run >= kHoleSamples) {
            ++holes.count;
            holes.longestMs = std::max(holes.longestMs, static_cast<double>(run) / kSamplesPerMs);
        }
        run = 0;
    }
    return holes;
}

int CountClicks(const Samples& played) {
    int clicks = 0;
    const long n = static_cast<long>(played.size());
    for (long i = 1; i < n; ++i) {
        int step = std::abs(played[static_cast<std::size_t>(i)] - played[static_cast<std::size_t>(i - 1)]);
        if (step < kClickStep) continue;
        double before = MeanLevel(played, i - 1 - kContextSamples, i - 1);
        double after = MeanLevel(played, i + 1, i + 1 + kContextSamples);
        if (std::min(before, after) <= kSilentLevel) {
            ++clicks;
            i += kContextSamples;  // one click, however many steps make it
        }
    }
    return clicks;
}

long LagOf(const Samples& sent, long from, long to, const Samples& played, long minLag, long maxLag) {
    auto ncc = [&](long lag) {
        double cross = 0, a = 0, b = 0;
        for (long i = from; i < to; ++i) {
            long j = i + lag;
            double x = sent[static_cast<std::size_t>(i)];
            double y = (j >= 0 && j < static_cast<long>(played.size())) ? played[static_cast<std::size_t>(j)] : 0.0;
            cross += x * y;
            a += x * x;
            b += y * y;
        }
        return (a > 0 && b > 0) ? cross / std::sqrt(a * b) : 0.0;
    };
    // Coarse steps (speech decorrelates within a millisecond, so they are
    // short), then every sample around the best.
    constexpr long kCoarse = 2;
    long best = minLag;
    double bestNcc = -2;
    auto consider = [&](long lag) {
        double c = ncc(lag);
        if (c > bestNcc) {
            bestNcc = c;
            best = lag;
        }
    };
    for (long lag = minLag; lag <= maxLag; lag += kCoarse) consider(lag);
    const long coarse = best;
    for (long lag = coarse - kCoarse; lag <= coarse + kCoarse; ++lag) consider(lag);
    if (bestNcc < 0.5) return -1;
    return best;
}

}  // namespace speech
