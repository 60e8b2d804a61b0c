#pragma once
// VP8 decoding of one stream into I420 pictures. Any byte sequence may
// arrive from the network: a frame that does not decode, or decodes to
// another size than the stream's, is refused.

#include <vpx/vpx_decoder.h>

#include <cstddef>
#include <cstdint>

namespace kxvc {

class Vp8Decoder {
  public:
    Vp8Decoder() = default;
    ~Vp8Decoder();
    Vp8Decoder(const Vp8Decoder&) = delete;
    Vp8Decoder& operator=(const Vp8Decoder&) = delete;

    // Starts a stream of width x height frames. 1 on success.
    int Begin(int width, int height);
    void End();
    int IsBegun() const { return begun_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Decodes size bytes at data. The picture of the stream's size, valid
    // until the next Decode or End; null when the frame is refused.
    const vpx_image_t* Decode(const std::uint8_t* data, std::size_t size);

  private:
    vpx_codec_ctx_t codec_{};
    int begun_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace kxvc
