#include "audio/LossConcealer.h"

#include <algorithm>

namespace {
constexpr int kStepsPerFrame = 4;    // 3 dB
constexpr int kMaxFadeInSteps = 48;  // a fade-in starts at most 36 dB down (out of silence)
}  // namespace

int LossConcealer::MutingSteps(int lostRun, int subframe) {
    if (lostRun <= 1) return 0;  // the first lost frame is repeated as it was
    return (lostRun - 2) * kStepsPerFrame + (subframe + 1) * kStepsPerFrame / GsmFrame::kSubframes;
}

GsmFrame LossConcealer::Good(const GsmFrame& frame) {
    last_ = frame;
    GsmFrame played = frame;
    int reached = std::min(kMaxFadeInSteps, MutingSteps(lostRun_, GsmFrame::kSubframes - 1));
    if (lostRun_ >= kSilentAfter) reached = kMaxFadeInSteps;
    // From where the repeats ended to full level, evenly over the subframes.
    for (int s = 0; s < GsmFrame::kSubframes && reached > 0; ++s) {
        int steps = reached * (GsmFrame::kSubframes - 1 - s) / GsmFrame::kSubframes;
        played.SetAmplitude(s, frame.Amplitude(s) - steps);
    }
    lostRun_ = 0;
    return played;
}

GsmFrame LossConcealer::Lost() {
    ++lostRun_;
    GsmFrame repeat = last_;
    // The long-term gain: at most 0.65 from the second repeat, 0.35 from
    // the fourth, none from the eighth.
    int maxLtpGain = lostRun_ >= 8 ? 0 : lostRun_ >= 4 ? 1 : lostRun_ >= 2 ? 2 : GsmFrame::kMaxLtpGain;
    for (int s = 0; s < GsmFrame::kSubframes; ++s) {
        bool silent = lostRun_ >= kSilentAfter;
        repeat.SetAmplitude(s, silent ? 0 : last_.Amplitude(s) - MutingSteps(lostRun_, s));
        repeat.SetLtpGain(s, std::min(last_.LtpGain(s), maxLtpGain));
    }
    return repeat;
}
