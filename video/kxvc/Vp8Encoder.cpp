#include "video/kxvc/Vp8Encoder.h"

#include <vpx/vp8cx.h>

#include <algorithm>
#include <cstring>

namespace kxvc {

namespace {
constexpr unsigned kCoarsestQuantiser = 63;
constexpr std::uint32_t kBestQuality = 10000;
// A negative value fixes the encoder's speed step; a positive one lets it
// pick from its idea of the frame period, which at these sizes is always its
// slowest step. Below 352 x 288 the slowest step costs little and its detail
// is worth it (the fastest loses 1 to 1.5 dB at equal bytes there); from
// 352 x 288 on, the fastest step codes in two thirds of step 6's time at
// equal luma PSNR per byte, within 0.3 dB either way across the qualities
// (bench/video_codec_bench, bench/compare_peer.sh).
// At the coarsest quantiser the line, not the processor, is the limit (a
// frame or two a second): there the slower step codes even the large
// picture, whose deltas it makes about a tenth shorter and whose longest
// a fifth shorter, so each leaves the slow line sooner.
constexpr int kSmallPictureSpeed = -4;
constexpr int kLargePictureSpeed = -16;
constexpr int kLargePicturePixels = 352 * 288;
int SpeedFor(unsigned width, unsigned height, unsigned quantiser) {
    const bool large = width * height >= unsigned(kLargePicturePixels);
    return large && quantiser != kCoarsestQuantiser ? kLargePictureSpeed : kSmallPictureSpeed;
}
constexpr unsigned kTargetKbps = 100000;  // far above any frame: the quantiser alone decides the size
constexpr int kFramesPerSecondTimebase = 10;
}  // namespace

Vp8Encoder::~Vp8Encoder() { End(); }

unsigned Vp8Encoder::QuantiserFor(std::uint32_t quality) {
    const std::uint32_t clamped = std::min(quality, kBestQuality);
    return unsigned((kCoarsestQuantiser * (kBestQuality - clamped) + kBestQuality / 2) / kBestQuality);
}

int Vp8Encoder::Begin(int width, int height) {
    End();
    if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &config_, 0) != VPX_CODEC_OK) return 0;
    config_.g_w = unsigned(width);
    config_.g_h = unsigned(height);
    config_.g_timebase = vpx_rational{1, kFramesPerSecondTimebase};
    config_.g_threads = 1;
    config_.g_lag_in_frames = 0;
    config_.g_error_resilient = 0;
    config_.g_pass = VPX_RC_ONE_PASS;
    config_.rc_end_usage = VPX_CBR;
    config_.rc_target_bitrate = kTargetKbps;
    config_.rc_dropframe_thresh = 0;
    config_.rc_resize_allowed = 0;
    config_.rc_min_quantizer = config_.rc_max_quantizer = QuantiserFor(7000);
    config_.kf_mode = VPX_KF_DISABLED;  // key frames come from the caller's flag
    if (vpx_codec_enc_init(&codec_, vpx_codec_vp8_cx(), &config_, 0) != VPX_CODEC_OK) return 0;
    if (!vpx_img_alloc(&picture_, VPX_IMG_FMT_I420, unsigned(width), unsigned(height), 16)) {
        vpx_codec_destroy(&codec_);
        return 0;
    }
    speed_ = SpeedFor(config_.g_w, config_.g_h, config_.rc_min_quantizer);
    vpx_codec_control(&codec_, VP8E_SET_CPUUSED, speed_);
    vpx_codec_control(&codec_, VP8E_SET_NOISE_SENSITIVITY, 0);
    vpx_codec_control(&codec_, VP8E_SET_STATIC_THRESHOLD, 0);
    nextPts_ = 0;
    begun_ = 1;
    return 1;
}

void Vp8Encoder::End() {
    if (!begun_) return;
    vpx_codec_destroy(&codec_);
    vpx_img_free(&picture_);
    begun_ = 0;
}

int Vp8Encoder::SetQuantiser(unsigned quantiser) {
    const int speed = SpeedFor(config_.g_w, config_.g_h, quantiser);
    if (speed != speed_ && vpx_codec_control(&codec_, VP8E_SET_CPUUSED, speed) != VPX_CODEC_OK) return 0;
    speed_ = speed;
    if (config_.rc_min_quantizer == quantiser && config_.rc_max_quantizer == quantiser) return 1;
    config_.rc_min_quantizer = config_.rc_max_quantizer = quantiser;
    return vpx_codec_enc_config_set(&codec_, &config_) == VPX_CODEC_OK;
}

int Vp8Encoder::Encode(std::uint32_t quality, int keyFrame, std::uint8_t* output, std::size_t capacity,
                       std::size_t& size, int& isKeyFrame) {
    if (!begun_ || !SetQuantiser(QuantiserFor(quality))) return 0;
    const vpx_enc_frame_flags_t flags = keyFrame ? VPX_EFLAG_FORCE_KF : 0;
    if (vpx_codec_encode(&codec_, &picture_, nextPts_++, 1, flags, VPX_DL_REALTIME) != VPX_CODEC_OK) return 0;
    // Without look-ahead every frame comes out at once, as one packet; the
    // loop drains whatever there is so nothing is left for the next frame.
    size = 0;
    isKeyFrame = 0;
    int fits = 1, produced = 0;
    vpx_codec_iter_t iterator = nullptr;
    while (const vpx_codec_cx_pkt_t* packet = vpx_codec_get_cx_data(&codec_, &iterator)) {
        if (packet->kind != VPX_CODEC_CX_FRAME_PKT) continue;
        produced = 1;
        if (packet->data.frame.sz > capacity - size) fits = 0;
        if (!fits) continue;
        std::memcpy(output + size, packet->data.frame.buf, packet->data.frame.sz);
        size += packet->data.frame.sz;
        if (packet->data.frame.flags & VPX_FRAME_IS_KEY) isKeyFrame = 1;
    }
    return produced && fits;
}

}  // namespace kxvc
