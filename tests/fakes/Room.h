#pragma once
// A simulated room for echo tests and benchmarks: what the loudspeaker
// plays comes back into the microphone after a delay, attenuated, with a
// short reverberant tail (30 ms of decaying reflections), mixed with the
// near-end talker's speech. Positions are samples on the room's own
// timeline; the loudspeaker and the microphone may be driven from two
// threads (one lock).

#include <cstdint>
#include <mutex>
#include <vector>

class Room {
  public:
    struct Acoustics {
        int delayMs = 120;          // loudspeaker to microphone
        double attenuationDb = -6;  // of the whole echo, 0 or below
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

  private:
    float RenderedAt(std::int64_t position) const;  // lock_ held
    float EchoAt(std::int64_t position) const;      // lock_ held

    const int delaySamples_;
    const std::vector<float> response_;  // delay excluded; attenuation included
    const std::vector<std::int16_t> nearSpeech_;
    std::mutex lock_;
    std::vector<float> rendered_;   // guarded by lock_: a ring indexed by position
    std::int64_t renderedEnd_ = 0;  // guarded by lock_: one past the last rendered position
    std::int64_t nearStart_ = -1;   // guarded by lock_; -1: not speaking
};
