#pragma once
// The picture a test camera films at any size: 4 x 3 cells of distinct
// colours over the whole frame, and a white band down its left and right
// edges, so narrow (frame width / 32) that cutting a 4:3 or wider frame to
// the phone's 11:9 picture shape removes it. A test reads a picture made of
// such a frame back cell by cell: a stretched picture moves the cells'
// edges, an uncut one shows the white band, a wrong size misses cells.

#include <cstdint>
#include <vector>

namespace cameracard {

struct Bgr {
    int b = 0, g = 0, r = 0;
};

// The colour at (x, y) of a width x height frame (top-down).
Bgr At(int x, int y, int width, int height);
// The frame as a BGR24 camera delivers it: rows top-down, each followed by
// padding bytes.
std::vector<unsigned char> BgrFrame(int width, int height, std::uint32_t padding = 0);
// The frame in YUYV (4:2:2, BT.601 studio range) as USB cameras deliver it.
std::vector<unsigned char> YuyvFrame(int width, int height);

// Of a width x height picture made of a camera's cameraWidth x cameraHeight
// frame by cutting it to the picture's shape around the centre and scaling:
// whether (x, y) lies clear of every cell edge (scalers blend across edges),
// with the colour it shows there.
bool PictureAt(int x, int y, int width, int height, int cameraWidth, int cameraHeight, Bgr* colour);

// Points of a bottom-up 24-bit picture (rows of stride bytes) that lie clear
// of the cells' edges and differ from the card by more than tolerance in a
// channel, and how many points were compared.
struct Comparison {
    int compared = 0;
    int differing = 0;
};
Comparison ComparePicture(const unsigned char* bottomUp, long stride, int width, int height, int cameraWidth,
                          int cameraHeight, int tolerance);

}  // namespace cameracard
