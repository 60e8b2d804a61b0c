#pragma once
// A rectangle in pixels as the painters take it: left, top, right, bottom,
// with right and bottom exclusive.

#include <cstdint>

struct DibRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
};
