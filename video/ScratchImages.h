#pragma once
// The 32-bit images the bitmap painter turns 24-bit rows into before it
// draws them, kept for the next frames: one for each of the two sizes asked
// for last. The capture preview and the peer's picture are painted in turn
// on one thread, each in its own size, so each finds its image again rather
// than a new one of a few hundred kilobytes every frame.

#include <QImage>
#include <array>
#include <utility>

class ScratchImages {
  public:
    // An RGB32 image of that size; its pixels are whatever the last user of
    // it left there.
    QImage& Rgb32(const QSize& size) {
        if (images_[0].size() != size) {
            std::swap(images_[0], images_[1]);
            if (images_[0].size() != size) images_[0] = QImage(size, QImage::Format_RGB32);
        }
        return images_[0];
    }

  private:
    std::array<QImage, 2> images_;  // the one asked for last first
};
