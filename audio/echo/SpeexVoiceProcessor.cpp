#include "audio/echo/SpeexVoiceProcessor.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>

#include "audio/PcmFormat.h"

namespace {

constexpr int kFilterSamples = 48 * pcm::kSamplesPerMs;
// The rate the canceller is told. It sets only the notch with which the
// canceller takes out DC and two constants of its adaptation: below 12000
// the notch reaches about 130 Hz and took a voice's fundamental with it
// (0.84 of the near-end voice kept in the echo benchmark); told 16000 it
// stays below about 25 Hz at our 8000 (0.98 kept) for 2 dB less echo loss.
constexpr int kNotchRate = 16000;

}  // namespace

std::unique_ptr<SpeexVoiceProcessor> SpeexVoiceProcessor::Create(const Options& options) {
    std::unique_ptr<SpeexVoiceProcessor> processor(new SpeexVoiceProcessor());
    int rate = pcm::kSampleRate;
    if (options.echoCancel) {
        processor->canceller_ = speex_echo_state_init(kFrameSamples, kFilterSamples);
        if (!processor->canceller_) return nullptr;
        int notchRate = kNotchRate;
        speex_echo_ctl(processor->canceller_, SPEEX_ECHO_SET_SAMPLING_RATE, &notchRate);
    }
    if (options.noiseSuppress) {
        processor->suppressor_ = speex_preprocess_state_init(kFrameSamples, rate);
        if (!processor->suppressor_) return nullptr;
        int on = 1;
        speex_preprocess_ctl(processor->suppressor_, SPEEX_PREPROCESS_SET_DENOISE, &on);
    }
    return processor;
}

SpeexVoiceProcessor::~SpeexVoiceProcessor() {
    if (canceller_) speex_echo_state_destroy(canceller_);
    if (suppressor_) speex_preprocess_state_destroy(suppressor_);
}

void SpeexVoiceProcessor::ProcessNear(std::int16_t* frame, const std::int16_t* reference, int) {
    if (canceller_) {
        std::int16_t cleaned[kFrameSamples];
        speex_echo_cancellation(canceller_, frame, reference, cleaned);
        tail_.Process(cleaned, frame, reference);
        std::copy_n(cleaned, kFrameSamples, frame);
    }
    if (suppressor_) speex_preprocess_run(suppressor_, frame);
}
