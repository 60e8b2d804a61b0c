#include "video/testpattern/TestPatternPicture.h"

#include <libyuv/planar_functions.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

struct Bgr {
    unsigned char b, g, r;
};

// A 0..255..0 ramp over 256 steps, so moving gradients have no seam.
inline int Triangle(int v) {
    v &= 255;
    return v < 128 ? v * 2 : 511 - v * 2;
}

// 3 x 5 digit glyphs, one row of three bits per line, top line first.
constexpr unsigned char kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

class Canvas {
  public:
    Canvas(int width, int height, unsigned char* pixels, int stride)
        : width_(width), height_(height), pixels_(pixels), stride_(stride) {}

    // Row y counted from the top of the picture.
    Bgr* Row(int y) const { return reinterpret_cast<Bgr*>(pixels_ + std::ptrdiff_t(height_ - 1 - y) * stride_); }

    void Fill(int x0, int y0, int x1, int y1, Bgr colour) const {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, width_);
        y1 = std::min(y1, height_);
        for (int y = y0; y < y1; ++y) std::fill(Row(y) + x0, Row(y) + std::max(x0, x1), colour);
    }

    int Width() const { return width_; }
    int Height() const { return height_; }

  private:
    int width_;
    int height_;
    unsigned char* pixels_;
    int stride_;
};

// One level of a ramp, 40..199.
inline unsigned char RampLevel(int v) { return static_cast<unsigned char>(40 + Triangle(v) * 5 / 8); }

void DrawBackground(const Canvas& c, std::uint32_t n) {
    // Three ramps moving at different speeds and directions: red along x,
    // green along y, blue along the diagonal. libyuv interleaves them into
    // each row with vector code, from lines made once per frame: red the
    // same line for every row, blue one pixel further on for each row down,
    // green one level for the whole row.
    const int shift = static_cast<int>(n & 0xFFFF);
    const int width = c.Width(), height = c.Height();
    const auto w = static_cast<std::size_t>(width);
    std::vector<unsigned char> red(w), blue(w + std::size_t(height)), green(w);
    for (int x = 0; x < width; ++x) red[std::size_t(x)] = RampLevel(x * 2 + shift * 3);
    for (int d = 0; d < width + height; ++d) blue[std::size_t(d)] = RampLevel(d - shift);
    for (int y = 0; y < height; ++y) {
        std::memset(green.data(), RampLevel(y * 3 + shift * 2), w);
        // Blue first in memory: the rows are blue-green-red.
        libyuv::MergeRGBPlane(blue.data() + y, 0, green.data(), 0, red.data(), 0,
                              reinterpret_cast<unsigned char*>(c.Row(y)), 0, width, 1);
    }
    // A fixed grid of fine dark lines for edges at every scale.
    for (int y = 0; y < height; y += 32) c.Fill(0, y, width, y + 1, {24, 24, 24});
    for (int x = 31; x < width; x += 32) c.Fill(x, 0, x + 1, height, {24, 24, 24});
}

void DrawColourBars(const Canvas& c) {
    static constexpr Bgr kBars[8] = {{191, 191, 191}, {0, 191, 191}, {191, 191, 0}, {0, 191, 0},
                                     {191, 0, 191},   {0, 0, 191},   {191, 0, 0},   {16, 16, 16}};
    int top = c.Height() * 5 / 8;
    int bottom = c.Height() * 3 / 4;
    for (int i = 0; i < 8; ++i) {
        c.Fill(c.Width() * i / 8, top, c.Width() * (i + 1) / 8, bottom, kBars[i]);
    }
}

// Position on a path bouncing between lo and hi, speed pixels per frame.
int Bounce(std::uint32_t n, int speed, int lo, int hi) {
    int span = std::max(hi - lo, 1);
    int t = static_cast<int>((static_cast<std::uint64_t>(n) * speed) % (2 * span));
    return lo + (t < span ? t : 2 * span - t);
}

void DrawBall(const Canvas& c, std::uint32_t n) {
    int radius = std::max(c.Height() / 9, 3);
    int cx = Bounce(n, 3, radius, c.Width() - radius);
    int cy = Bounce(n, 2, radius + 32, c.Height() - radius);
    for (int y = std::max(cy - radius, 0); y < std::min(cy + radius, c.Height()); ++y) {
        Bgr* row = c.Row(y);
        for (int x = std::max(cx - radius, 0); x < std::min(cx + radius, c.Width()); ++x) {
            int dx = x - cx;
            int dy = y - cy;
            int d2 = dx * dx + dy * dy;
            if (d2 > radius * radius) continue;
            // Lit from the upper left.
            int light = 255 - (d2 * 160) / (radius * radius) - (dx + dy) * 40 / radius;
            light = std::clamp(light, 40, 255);
            row[x] = {static_cast<unsigned char>(light / 5), static_cast<unsigned char>(light * 3 / 5),
                      static_cast<unsigned char>(light)};
        }
    }
}

void DrawChecker(const Canvas& c, std::uint32_t n) {
    constexpr int kSize = 32;
    constexpr int kCell = 4;
    int span = c.Width() + kSize;
    int x0 = static_cast<int>((static_cast<std::uint64_t>(n) * 2) % span) - kSize;
    int y0 = c.Height() / 2 - kSize / 2;
    for (int y = std::max(y0, 0); y < std::min(y0 + kSize, c.Height()); ++y) {
        Bgr* row = c.Row(y);
        for (int x = std::max(x0, 0); x < std::min(x0 + kSize, c.Width()); ++x) {
            bool white = (((x - x0) / kCell) + ((y - y0) / kCell)) % 2 == 0;
            row[x] = white ? Bgr{240, 240, 240} : Bgr{20, 20, 20};
        }
    }
}

void DrawDigit(const Canvas& c, int digit, int x0, int y0, int scale, Bgr ink) {
    for (int line = 0; line < 5; ++line) {
        for (int bit = 0; bit < 3; ++bit) {
            if (kDigits[digit][line] & (4 >> bit)) {
                c.Fill(x0 + bit * scale, y0 + line * scale, x0 + (bit + 1) * scale, y0 + (line + 1) * scale, ink);
            }
        }
    }
}

constexpr int kTextScale = 2;
constexpr int kTextAdvance = 4 * kTextScale;  // the width of a digit's cell
constexpr int kTextMargin = 4;                // pixels left and right of the text

// The last `digits` decimal digits of value, leading zeros included, in
// the cells from `firstCell` on.
void DrawNumber(const Canvas& c, std::uint32_t value, int digits, int firstCell, int top, Bgr ink) {
    for (int i = digits - 1; i >= 0; --i) {
        DrawDigit(c, static_cast<int>(value % 10), kTextMargin + (firstCell + i) * kTextAdvance, top, kTextScale, ink);
        value /= 10;
    }
}

// The frame number as eight digits and the capture time as five on a dark
// strip at the bottom, and a ticker of small digits scrolling along the
// strip's top edge.
void DrawText(const Canvas& c, std::uint32_t n, std::uint16_t clockMs) {
    int top = c.Height() - 7 * kTextScale;
    c.Fill(0, top - 8, c.Width(), c.Height(), {12, 12, 20});
    DrawNumber(c, n, 8, 0, top, {255, 255, 255});
    DrawNumber(c, clockMs, 5, 9, top, {120, 230, 255});
    int tickerShift = static_cast<int>(n % 4096);
    for (int x = kTextMargin + 15 * kTextAdvance - (tickerShift % 4); x < c.Width() - kTextMargin; x += 4) {
        int digit = ((x + tickerShift) / 4) % 10;
        DrawDigit(c, digit, x, top - 7, 1, {200, 220, 120});
    }
}

constexpr int kClockColumn = 5;   // first column of the clock's bits
constexpr int kMarkerColumn = 4;  // white, black, white, black

// The 16 bits of value in a 4 x 4 square of blocks from column `first` on.
void DrawBits(const Canvas& c, std::uint16_t value, int first) {
    constexpr int b = TestPatternPicture::kCodeBlock;
    for (int bit = 0; bit < 16; ++bit) {
        const int column = first + bit % 4, row = bit / 4;
        const bool one = (value >> (15 - bit)) & 1u;
        c.Fill(column * b, row * b, (column + 1) * b, (row + 1) * b, one ? Bgr{255, 255, 255} : Bgr{0, 0, 0});
    }
}

void DrawCode(const Canvas& c, std::uint32_t n, std::uint16_t clockMs) {
    constexpr int b = TestPatternPicture::kCodeBlock;
    DrawBits(c, std::uint16_t(n), 0);
    for (int row = 0; row < TestPatternPicture::kCodeRows; ++row) {
        const Bgr colour = row % 2 == 0 ? Bgr{255, 255, 255} : Bgr{0, 0, 0};
        c.Fill(kMarkerColumn * b, row * b, (kMarkerColumn + 1) * b, (row + 1) * b, colour);
    }
    DrawBits(c, clockMs, kClockColumn);
}

bool HasRoomForCode(int width, int height) {
    return width >= TestPatternPicture::kCodeColumns * TestPatternPicture::kCodeBlock &&
           height >= TestPatternPicture::kCodeRows * TestPatternPicture::kCodeBlock;
}

}  // namespace

void TestPatternPicture::Draw(std::uint32_t frameNumber, int width, int height, unsigned char* pixels, int stride,
                              std::uint16_t clockMs) {
    if (width <= 0 || height <= 0 || !pixels) return;
    Canvas c(width, height, pixels, stride);
    DrawBackground(c, frameNumber);
    DrawColourBars(c);
    DrawChecker(c, frameNumber);
    DrawBall(c, frameNumber);
    DrawText(c, frameNumber, clockMs);
    if (HasRoomForCode(width, height)) DrawCode(c, frameNumber, clockMs);
}

int TestPatternPicture::ReadCode(const BitmapInfoHeader& header, const unsigned char* pixels, std::uint16_t& counter,
                                 std::uint16_t& clockMs) {
    int bytesPerPixel = header.biBitCount / 8;
    if (!pixels || header.biCompression != kBiRgb || (bytesPerPixel != 3 && bytesPerPixel != 4) ||
        header.biHeight <= 0 || !HasRoomForCode(header.biWidth, header.biHeight)) {
        return 0;
    }
    const std::int64_t stride = DibStride(header.biWidth, header.biBitCount);
    // Mean brightness of a block's middle 8 x 8 pixels, away from the edges
    // that compression smears.
    auto blockLevel = [&](int column, int row) {
        int sum = 0;
        for (int y = row * kCodeBlock + 4; y < row * kCodeBlock + 12; ++y) {
            const unsigned char* line = pixels + (header.biHeight - 1 - y) * stride;
            for (int x = column * kCodeBlock + 4; x < column * kCodeBlock + 12; ++x) {
                const unsigned char* p = line + x * bytesPerPixel;
                sum += (p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8;
            }
        }
        return sum / 64;
    };
    constexpr int kDark = 80;
    constexpr int kLight = 176;
    for (int row = 0; row < kCodeRows; ++row) {
        const int level = blockLevel(kMarkerColumn, row);
        if (row % 2 == 0 ? level < kLight : level > kDark) return 0;
    }
    auto readBits = [&](int first, std::uint16_t& out) {
        std::uint16_t value = 0;
        for (int bit = 0; bit < 16; ++bit) {
            int level = blockLevel(first + bit % 4, bit / 4);
            if (level > kDark && level < kLight) return false;
            value = static_cast<std::uint16_t>(value << 1 | (level >= kLight ? 1 : 0));
        }
        out = value;
        return true;
    };
    std::uint16_t frame = 0, clock = 0;
    if (!readBits(0, frame) || !readBits(kClockColumn, clock)) return 0;
    counter = frame;
    clockMs = clock;
    return 1;
}

std::uint16_t TestPatternPicture::ClockNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::uint16_t(std::uint64_t(now.tv_sec) * 1000 + std::uint64_t(now.tv_nsec) / 1000000);
}
