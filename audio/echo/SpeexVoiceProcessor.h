#pragma once
// VoiceProcessor over SpeexDSP's echo canceller, a linear adaptive filter of
// 48 ms over the aligned reference (the 5 ms it leads, a room's own delay
// and its early reverberation; a longer one learns too slowly), the late
// tail's suppressor behind it, and SpeexDSP's noise suppressor.

#include <memory>

#include "audio/echo/EchoTailSuppressor.h"
#include "audio/echo/VoiceProcessor.h"

struct SpeexEchoState_;
struct SpeexPreprocessState_;

class SpeexVoiceProcessor : public VoiceProcessor {
  public:
    static std::unique_ptr<SpeexVoiceProcessor> Create(const Options& options);
    ~SpeexVoiceProcessor() override;

    // The canceller takes the aligned reference with each captured frame.
    void AnalyzeFar(const std::int16_t*) override {}
    void ProcessNear(std::int16_t* frame, const std::int16_t* reference, int delayMs) override;

  private:
    SpeexVoiceProcessor() = default;

    SpeexEchoState_* canceller_ = nullptr;         // owned; null: no echo cancellation
    EchoTailSuppressor tail_;                      // behind canceller_
    SpeexPreprocessState_* suppressor_ = nullptr;  // owned; null: no noise suppression
};
