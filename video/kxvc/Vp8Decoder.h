#pragma once
// VP8 decoding of one stream into bottom-up 24-bit rows. Any byte sequence
// may arrive from the network: a frame that does not decode, or decodes to
// another size than the stream's, is refused and writes nothing.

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

    // Decodes size bytes at data into rows (DibStride(width, 24) x height
    // bytes). 1 when a picture of the stream's size was written.
    int Decode(const std::uint8_t* data, std::size_t size, std::uint8_t* rows);

  private:
    vpx_codec_ctx_t codec_{};
    int begun_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace kxvc
