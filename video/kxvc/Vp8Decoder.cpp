#include "video/kxvc/Vp8Decoder.h"

#include <vpx/vp8dx.h>

#include <climits>


namespace kxvc {

Vp8Decoder::~Vp8Decoder() { End(); }

int Vp8Decoder::Begin(int width, int height) {
    End();
    vpx_codec_dec_cfg_t config{};
    config.threads = 1;
    config.w = unsigned(width);
    config.h = unsigned(height);
    if (vpx_codec_dec_init(&codec_, vpx_codec_vp8_dx(), &config, 0) != VPX_CODEC_OK) return 0;
    width_ = width;
    height_ = height;
    begun_ = 1;
    return 1;
}

void Vp8Decoder::End() {
    if (!begun_) return;
    vpx_codec_destroy(&codec_);
    begun_ = 0;
}

const vpx_image_t* Vp8Decoder::Decode(const std::uint8_t* data, std::size_t size) {
    // An empty frame carries no picture; libvpx would take it as end of stream.
    if (!begun_ || !data || size == 0 || size > UINT_MAX) return nullptr;
    if (vpx_codec_decode(&codec_, data, unsigned(size), nullptr, 0) != VPX_CODEC_OK) return nullptr;
    const vpx_image_t* shown = nullptr;
    vpx_codec_iter_t iterator = nullptr;
    while (const vpx_image_t* picture = vpx_codec_get_frame(&codec_, &iterator)) shown = picture;
    if (!shown || shown->fmt != VPX_IMG_FMT_I420) return nullptr;
    if (int(shown->d_w) != width_ || int(shown->d_h) != height_) return nullptr;
    return shown;
}

}  // namespace kxvc
