#pragma once
// Finds how far behind the far-end voice its echo reaches the microphone,
// from the two signals alone: the drivers' reported delays are off by tens
// of milliseconds and drift, and an echo canceller's filter only covers a
// short window around where it is told the echo starts.
//
// Both signals come in 10 ms frames on one clock (the k-th far-end frame and
// the k-th microphone frame cover the same moment, as far as the reports
// tell). Their onsets (what the amplitude over 10 ms rose by in 10 ms,
// every 2.5 ms) are cross-correlated over the last 2 s at every lag in the
// range; a lag is taken when its correlation is high and stands out from
// the lags around it, two estimates running (0.2 s), and is then left only
// for another found as clearly, so double talk, pauses and the far end's
// own rhythm do not move it back and forth.
//
// Not thread-safe: the owner (EchoPath) holds its lock around every call.

#include <cstdint>
#include <vector>

class EchoDelayEstimator {
  public:
    static constexpr int kFrameSamples = 80;     // 10 ms, what Add* take
    static constexpr int kEnvelopeSamples = 20;  // 2.5 ms, the lag's resolution

    // Lags searched: the microphone minLagMs..maxLagMs behind the far end
    // (negative: the echo comes before the far end says it plays).
    EchoDelayEstimator(int minLagMs, int maxLagMs);

    // The next frame of each signal. The far end may run ahead of the
    // microphone (what is queued to play is known before it is heard).
    void AddFar(const std::int16_t* frame);
    void AddNear(const std::int16_t* frame);
    // The next frames start a new common clock (the capture skipped); the
    // lag found so far stays.
    void Restart();

    bool Found() const { return found_; }
    // Samples the echo comes behind the far end; 0 until Found.
    int LagSamples() const { return lag_ * kEnvelopeSamples; }

  private:
    struct Match {
        int lag = 0;               // envelope steps
        double correlation = -1;   // at lag
        double runnerUp = -1;      // the best away from lag's own peak
    };
    static constexpr int kSmoothSteps = 4;  // the envelope's window: 10 ms
    struct Signal {
        explicit Signal(std::size_t steps) : envelope(steps, 0.0f) {}
        std::vector<float> envelope;       // onsets, a ring indexed by step
        std::int64_t count = 0;            // steps appended
        double recent[kSmoothSteps] = {};  // the last steps' energies
        float levels[kSmoothSteps] = {};   // the last steps' levels
    };
    static void Append(const std::int16_t* frame, Signal* signal);
    double CorrelationAt(int lag) const;  // -1: too little of both signals, or one silent
    Match BestMatch() const;
    void Consider(const Match& match);

    int minLag_, maxLag_;            // envelope steps
    Signal far_, near_;
    bool found_ = false;
    int lag_ = 0;
    int candidate_ = 0;      // a lag other than lag_ seen in the last estimates
    int candidateRuns_ = 0;  // estimates running that found it
};
