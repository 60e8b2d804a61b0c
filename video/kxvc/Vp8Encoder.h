#pragma once
// VP8 encoding of one stream in real-time mode: no frames held back, key
// frames only when asked for (and first), and a fixed quantiser that follows
// the requested quality, so equal quality gives equal picture fidelity
// whatever the content; at the coarsest one the thorough speed step at any
// size, for the fewest bytes.

#include <vpx/vpx_encoder.h>

#include <cstddef>
#include <cstdint>

namespace kxvc {

class Vp8Encoder {
  public:
    Vp8Encoder() = default;
    ~Vp8Encoder();
    Vp8Encoder(const Vp8Encoder&) = delete;
    Vp8Encoder& operator=(const Vp8Encoder&) = delete;

    // Starts a stream of width x height frames. 1 on success.
    int Begin(int width, int height);
    void End();
    int IsBegun() const { return begun_; }

    // The picture to fill before Encode (I420, the stream's size).
    vpx_image_t& Picture() { return picture_; }
    // Encodes Picture() at quality 0..10000 into output (capacity bytes).
    // On success sets size and isKeyFrame and returns 1; a frame that does
    // not fit returns 0.
    int Encode(std::uint32_t quality, int keyFrame, std::uint8_t* output, std::size_t capacity, std::size_t& size,
               int& isKeyFrame);

    // The VP8 quantiser for a quality: 0 gives the coarsest (63), 10000 the finest (0).
    static unsigned QuantiserFor(std::uint32_t quality);

  private:
    int SetQuantiser(unsigned quantiser);

    vpx_codec_ctx_t codec_{};
    vpx_codec_enc_cfg_t config_{};
    vpx_image_t picture_{};
    int begun_ = 0;
    vpx_codec_pts_t nextPts_ = 0;  // frames since Begin
    int speed_ = 0;                // the speed step set now
};

}  // namespace kxvc
