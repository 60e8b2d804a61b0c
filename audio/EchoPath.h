#pragma once
// Where the far-end voice meets the near-end voice of one call: the player
// hands it every block of samples on its way to the sound driver (the
// echo's reference), and the recorder hands it every captured block, which
// is cleaned in place before it is coded. With echo cancellation and noise
// suppression both off the captured samples pass untouched.
//
// Both sides say how long their driver holds the samples, so each block
// lands on one sample clock: the far-end at the moment it is played, the
// captured block at the moment it was recorded. Those reports are only a
// hint (drivers are off by tens of milliseconds, and the two sound clocks
// drift apart): the echo's delay is found from the two signals themselves,
// and the reference is read where the echo actually lines up with it.
//
// Configure runs on the UI thread when the recorder opens; Played runs on
// the player's device thread and Captured on the recorder's; one lock
// serialises them.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "audio/EchoDelayEstimator.h"
#include "audio/EchoDriftTracker.h"
#include "audio/FarTimeline.h"
#include "audio/echo/VoiceProcessor.h"

class EchoPath {
  public:
    // Samples of a monotonic clock.
    using Clock = std::function<std::int64_t()>;
    static std::int64_t SteadyClock();

    explicit EchoPath(Clock clock = &EchoPath::SteadyClock);

    // A fresh processor for these options; the reference heard so far is forgotten.
    void Configure(const VoiceProcessor::Options& options,
                   VoiceProcessor::Engine engine = VoiceProcessor::kPhoneEngine);
    // count samples (whole 10 ms frames) about to be given to the player's
    // driver, which still holds delaySamples before them.
    void Played(const std::int16_t* samples, int count, int delaySamples);
    // count captured samples (whole 10 ms frames), the last of them read from
    // a driver that holds delaySamples more; cleaned in place.
    void Captured(std::int16_t* samples, int count, int delaySamples);

  private:
    // Shows the estimators the captured frame at position, and the far end
    // up to where it is known to play (at least as far as that frame).
    void Estimate(std::int64_t position, const std::int16_t* frame);  // lock_ held
    // Samples the echo at position comes behind the reports: the drift's
    // line once it has one, else the estimator's lag.
    double LagAt(std::int64_t position) const;  // lock_ held

    const Clock clock_;
    std::mutex lock_;
    std::unique_ptr<VoiceProcessor> processor_;  // guarded by lock_; null: pass through
    VoiceProcessor::Options options_;            // guarded by lock_: processor_'s
    VoiceProcessor::Engine engine_ = VoiceProcessor::kPhoneEngine;  // guarded by lock_: processor_'s
    FarTimeline far_;                            // guarded by lock_
    EchoDelayEstimator estimator_;               // guarded by lock_
    EchoDriftTracker drift_;                     // guarded by lock_
    std::int64_t estimatedFar_ = 0;              // guarded by lock_: position of the far end's next frame for it
    int playbackDelaySamples_ = 0;               // guarded by lock_: the driver's queue at the last Played
    std::int64_t nextCapture_ = -1;              // guarded by lock_: where the next captured block should start
};
