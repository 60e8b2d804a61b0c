#pragma once
// VoiceProcessor over SpeexDSP's echo canceller (a linear adaptive filter)
// and its noise suppressor, kept for comparison with the WebRTC module the
// phone uses (the echo benchmark runs both). The far-end frame that pairs
// with a captured frame is found by counting: the one given `delayMs` of
// samples before the latest, less 40 ms of slack that the filter's 128 ms
// cover. That holds while the far-end voice is handed over at an even pace,
// as the benchmark does; the phone's player runs dry between deliveries,
// which is one reason the phone uses the WebRTC module.

#include <memory>
#include <vector>

#include "audio/echo/VoiceProcessor.h"

struct SpeexEchoState_;
struct SpeexPreprocessState_;

class SpeexVoiceProcessor : public VoiceProcessor {
  public:
    static std::unique_ptr<SpeexVoiceProcessor> Create(const Options& options);
    ~SpeexVoiceProcessor() override;

    void AnalyzeFar(const std::int16_t* frame) override;
    void ProcessNear(std::int16_t* frame, int delayMs) override;

  private:
    SpeexVoiceProcessor() = default;

    SpeexEchoState_* canceller_ = nullptr;         // owned; null: no echo cancellation
    SpeexPreprocessState_* suppressor_ = nullptr;  // owned; null: no noise suppression
    std::vector<std::int16_t> far_;                // ring of far-end samples
    std::int64_t farCount_ = 0;                    // far-end samples given so far
};
