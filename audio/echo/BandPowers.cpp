#include "audio/echo/BandPowers.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

constexpr int kWindow = 128;
constexpr int kBinsPerBand = kWindow / 2 / BandPowers::kBands;

struct Tables {
    std::array<float, kWindow> hann;
    std::array<std::complex<float>, kWindow / 2> twiddle;
    std::array<int, kWindow> reversed;
    Tables() {
        const double pi = std::acos(-1.0);
        for (int i = 0; i < kWindow; ++i) {
            hann[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * pi * (i + 0.5) / kWindow));
            int r = 0;
            for (int bit = 1, rest = i; bit < kWindow; bit <<= 1, rest >>= 1) r = (r << 1) | (rest & 1);
            reversed[i] = r;
        }
        for (int k = 0; k < kWindow / 2; ++k) twiddle[k] = std::polar(1.0f, static_cast<float>(-2 * pi * k / kWindow));
    }
};

const Tables& Shared() {
    static const Tables tables;
    return tables;
}

// In place, radix 2.
void Transform(std::array<std::complex<float>, kWindow>& x, const Tables& t) {
    for (int i = 0; i < kWindow; ++i) {
        if (i < t.reversed[i]) std::swap(x[i], x[t.reversed[i]]);
    }
    for (int half = 1; half < kWindow; half <<= 1) {
        const int stride = kWindow / (2 * half);
        for (int start = 0; start < kWindow; start += 2 * half) {
            for (int k = 0; k < half; ++k) {
                std::complex<float> odd = t.twiddle[k * stride] * x[start + half + k];
                x[start + half + k] = x[start + k] - odd;
                x[start + k] += odd;
            }
        }
    }
}

}  // namespace

const BandPowers::Bands& BandPowers::Add(const std::int16_t* frame) {
    std::copy(history_.begin() + kFrameSamples, history_.end(), history_.begin());
    std::copy_n(frame, kFrameSamples, history_.end() - kFrameSamples);
    const Tables& t = Shared();
    std::array<std::complex<float>, kWindow> x;
    for (int i = 0; i < kWindow; ++i) x[i] = history_[i] * t.hann[i];
    Transform(x, t);
    for (int b = 0; b < kBands; ++b) {
        float sum = 0;
        for (int k = b * kBinsPerBand; k < (b + 1) * kBinsPerBand; ++k) sum += std::norm(x[k]);
        bands_[b] = sum;
    }
    return bands_;
}
