#include "audio/gsm/Gsm610Codec.h"

#include <gsm.h>

#include <algorithm>

namespace {
constexpr int kFrameSamples = 160;
// With WAV49 packing the coder writes the first frame of a block as 32 bytes
// (keeping four bits back) and the second as 33; the decoder reads 33, then 32.
constexpr int kSecondFrameEncodeOffset = 32;
constexpr int kSecondFrameDecodeOffset = 33;
}  // namespace

Gsm610Codec::Gsm610Codec() : state_(gsm_create()) {
    if (!state_) return;
    int on = 1;
    gsm_option(state_, GSM_OPT_WAV49, &on);
}

Gsm610Codec::~Gsm610Codec() {
    if (state_) gsm_destroy(state_);
}

void Gsm610Codec::Encode(const std::int16_t* samples, unsigned char* block) {
    // libgsm takes non-const input but does not change it.
    gsm_signal frame[kFrameSamples];
    std::copy(samples, samples + kFrameSamples, frame);
    gsm_encode(state_, frame, block);
    std::copy(samples + kFrameSamples, samples + 2 * kFrameSamples, frame);
    gsm_encode(state_, frame, block + kSecondFrameEncodeOffset);
}

bool Gsm610Codec::Decode(const unsigned char* block, std::int16_t* samples) {
    gsm_byte bytes[kBlockBytes];
    std::copy(block, block + kBlockBytes, bytes);
    bool ok = gsm_decode(state_, bytes, samples) == 0;
    ok = gsm_decode(state_, bytes + kSecondFrameDecodeOffset, samples + kFrameSamples) == 0 && ok;
    if (!ok) std::fill(samples, samples + kBlockSamples, 0);
    return ok;
}
