#pragma once
// A simulated room for echo tests and benchmarks: what the loudspeaker
// plays comes back into the microphone after a delay, attenuated, with a
// reverberant tail of decaying reflections, mixed with the near-end talker's
// speech. The room is as real drivers show it: the playback delay they
// report may be off by a fixed error, and the loudspeaker's and the
// microphone's sample clocks may each run a little fast or slow, so the
// echo's delay drifts during a call.
//
// Positions are samples on each device's own clock (the loudspeaker's for
// Render, the microphone's for Capture and Echo), both starting together at
// position 0; the loudspeaker and the microphone may be driven from two
// threads (one lock).

#include <cstdint>
#include <mutex>
#include <vector>

class Room {
  public:
    struct Acoustics {
        int delayMs = 120;          // loudspeaker to microphone
        double attenuationDb = -6;  // of the whole echo, 0 or below
        int tailMs = 30;            // the reflections fall by 52 dB over this
        int reportErrorMs = 0;      // the reported delay minus the true one
        double speakerPpm = 0;      // the loudspeaker's clock, fast (+) or slow (-)
        double microphonePpm = 0;   // the microphone's clock
    };

    explicit Room(Acoustics acoustics, std::vector<std::int16_t> nearSpeech = {});

    // The loudspeaker plays count samples from position on (null: silence).
    void Render(std::int64_t position, const std::int16_t* samples, int count);
    // The microphone's count samples from position on: the echo, plus the
    // near-end speech once it has been started.
    void Capture(std::int64_t position, std::int16_t* samples, int count);
    // Only the echo part of Capture, for measurements.
    void Echo(std::int64_t position, std::int16_t* samples, int count);
    // The near-end talker starts speaking at position.
    void StartNearSpeech(std::int64_t position);
    int DelaySamples() const { return delaySamples_; }
    // What a driver would report of DelaySamples, its error included (never below 0).
    int ReportedDelaySamples() const;
    // The moment, in samples of true time, at which the loudspeaker plays
    // its sample `position` or the microphone captures its sample `position`.
    std::int64_t SpeakerTime(std::int64_t position) const;
    std::int64_t MicrophoneTime(std::int64_t position) const;

  private:
    float Reverberate(std::int64_t position) const;     // lock_ held; loudspeaker position
    float ReverberatedAt(std::int64_t position) const;  // lock_ held; Reverberate, remembered once rendered
    float EchoAt(std::int64_t position) const;          // lock_ held; microphone position

    const int delaySamples_;
    const int reportErrorSamples_;
    const double speakerRate_, microphoneRate_;  // samples per sample of true time
    const std::vector<float> response_;          // delay excluded; attenuation included
    const std::vector<std::int16_t> nearSpeech_;
    std::mutex lock_;
    std::vector<float> rendered_;      // guarded by lock_: a ring indexed by loudspeaker position
    std::vector<float> reverberated_;  // guarded by lock_: rendered_ through response_, same ring
    std::int64_t renderedEnd_ = 0;     // guarded by lock_: one past the last rendered position
    std::int64_t nearStart_ = -1;      // guarded by lock_; -1: not speaking
};
