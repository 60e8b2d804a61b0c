#include "tests/fakes/CameraTestCard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace cameracard {

namespace {

constexpr int kColumns = 4;
constexpr int kRows = 3;
constexpr Bgr kCells[kRows][kColumns] = {
    {{216, 40, 40}, {40, 216, 40}, {40, 40, 216}, {216, 216, 40}},
    {{216, 40, 216}, {40, 216, 216}, {128, 40, 40}, {40, 128, 40}},
    {{40, 40, 128}, {128, 128, 216}, {216, 128, 128}, {128, 216, 128}},
};
constexpr Bgr kWhite{255, 255, 255};

int EdgeBand(int width) { return std::max(1, width / 32); }

unsigned char Clamp(double v) { return static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L)); }

// The top-left corner of the picture's part of the camera's frame, and its size.
void Cut(int width, int height, int cameraWidth, int cameraHeight, double* x, double* y, double* w, double* h) {
    *w = cameraWidth;
    *h = cameraHeight;
    if (double(cameraWidth) * height > double(cameraHeight) * width) {
        *w = double(cameraHeight) * width / height;
    } else {
        *h = double(cameraWidth) * height / width;
    }
    *x = (cameraWidth - *w) / 2;
    *y = (cameraHeight - *h) / 2;
}

}  // namespace

Bgr At(int x, int y, int width, int height) {
    if (x < EdgeBand(width) || x >= width - EdgeBand(width)) return kWhite;
    return kCells[std::min(kRows - 1, y * kRows / height)][std::min(kColumns - 1, x * kColumns / width)];
}

std::vector<unsigned char> BgrFrame(int width, int height, std::uint32_t padding) {
    std::vector<unsigned char> frame;
    frame.reserve((std::size_t(width) * 3 + padding) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Bgr c = At(x, y, width, height);
            frame.push_back(static_cast<unsigned char>(c.b));
            frame.push_back(static_cast<unsigned char>(c.g));
            frame.push_back(static_cast<unsigned char>(c.r));
        }
        frame.insert(frame.end(), padding, 0xEE);
    }
    return frame;
}

std::vector<unsigned char> YuyvFrame(int width, int height) {
    std::vector<unsigned char> frame;
    frame.reserve(std::size_t(width) * 2 * std::size_t(height));
    auto luma = [](const Bgr& c) { return 16 + (65.738 * c.r + 129.057 * c.g + 25.064 * c.b) / 256; };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x + 1 < width; x += 2) {
            Bgr a = At(x, y, width, height), b = At(x + 1, y, width, height);
            double r = (a.r + b.r) / 2.0, g = (a.g + b.g) / 2.0, bl = (a.b + b.b) / 2.0;
            frame.push_back(Clamp(luma(a)));
            frame.push_back(Clamp(128 + (-37.945 * r - 74.494 * g + 112.439 * bl) / 256));
            frame.push_back(Clamp(luma(b)));
            frame.push_back(Clamp(128 + (112.439 * r - 94.154 * g - 18.285 * bl) / 256));
        }
    }
    return frame;
}

bool PictureAt(int x, int y, int width, int height, int cameraWidth, int cameraHeight, Bgr* colour) {
    double cx, cy, cw, ch;
    Cut(width, height, cameraWidth, cameraHeight, &cx, &cy, &cw, &ch);
    const double scaleX = cw / width, scaleY = ch / height;
    // The picture's pixel covers this part of the frame; a margin of a few
    // picture pixels more keeps scaler and codec blending out.
    const double left = cx + (x - 2.5) * scaleX, right = cx + (x + 3.5) * scaleX;
    const double top = cy + (y - 2.5) * scaleY, bottom = cy + (y + 3.5) * scaleY;
    auto column = [&](double fx) { return std::clamp(int(fx * kColumns / cameraWidth), 0, kColumns - 1); };
    auto row = [&](double fy) { return std::clamp(int(fy * kRows / cameraHeight), 0, kRows - 1); };
    if (column(left) != column(right) || row(top) != row(bottom)) return false;
    *colour = At(int(cx + (x + 0.5) * scaleX), int(cy + (y + 0.5) * scaleY), cameraWidth, cameraHeight);
    return true;
}

Comparison ComparePicture(const unsigned char* bottomUp, long stride, int width, int height, int cameraWidth,
                          int cameraHeight, int tolerance) {
    Comparison result;
    for (int y = 0; y < height; ++y) {
        const unsigned char* line = bottomUp + long(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            Bgr want;
            if (!PictureAt(x, y, width, height, cameraWidth, cameraHeight, &want)) continue;
            ++result.compared;
            const unsigned char* p = line + 3 * x;
            if (std::abs(p[0] - want.b) > tolerance || std::abs(p[1] - want.g) > tolerance ||
                std::abs(p[2] - want.r) > tolerance) {
                ++result.differing;
            }
        }
    }
    return result;
}

}  // namespace cameracard
