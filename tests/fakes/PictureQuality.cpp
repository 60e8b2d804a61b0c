#include "tests/fakes/PictureQuality.h"

#include <cmath>

namespace testing_support {

double LumaPsnr(const unsigned char* a, const unsigned char* b, std::size_t pixels) {
    if (pixels == 0) return 0;
    auto luma = [](const unsigned char* bgr) { return 0.114 * bgr[0] + 0.587 * bgr[1] + 0.299 * bgr[2]; };
    double squaredError = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        double difference = luma(a + 3 * i) - luma(b + 3 * i);
        squaredError += difference * difference;
    }
    if (squaredError == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * double(pixels) / squaredError);
}

}  // namespace testing_support
