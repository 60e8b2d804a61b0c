#pragma once
// Cleans the captured voice before it is coded: echo cancellation against
// the far-end voice that was handed to the player's sound driver, and noise
// suppression. Works in 10 ms frames of 8000 Hz mono 16-bit samples.
//
// Not thread-safe: the owner (EchoPath) serialises every call.

#include <cstdint>
#include <memory>

class VoiceProcessor {
  public:
    static constexpr int kFrameSamples = 80;  // 10 ms

    struct Options {
        bool echoCancel = true;
        bool noiseSuppress = true;
        bool operator==(const Options& o) const {
            return echoCancel == o.echoCancel && noiseSuppress == o.noiseSuppress;
        }
    };

    enum class Engine { Speex, WebRtc };
    // The phone's: in the echo benchmark SpeexDSP adds no delay to the voice
    // it cancels the echo of and leaves the near end as it is during double
    // talk; WebRTC's module cancels more echo but holds the voice back 14 ms
    // (20 ms with its noise suppressor) and suppresses some of the near end
    // while both talk. WebRTC's is there to compare with.
    static constexpr Engine kPhoneEngine = Engine::Speex;

    // Null when both are off or the processing library refuses.
    static std::unique_ptr<VoiceProcessor> Create(const Options& options, Engine engine = kPhoneEngine);
    virtual ~VoiceProcessor() = default;

    // One frame of far-end voice, at the moment it goes to the sound driver.
    virtual void AnalyzeFar(const std::int16_t* frame) = 0;
    // One captured frame, cleaned in place. reference: the far-end voice
    // that the driver was playing while this frame was captured, 5 ms ahead
    // of it (for engines that take the reference aligned). delayMs: how long
    // ago the far-end frames whose echo this frame holds were given to
    // AnalyzeFar (the playback queue, the way back through the room, the
    // capture queue), for engines that align it themselves.
    virtual void ProcessNear(std::int16_t* frame, const std::int16_t* reference, int delayMs) = 0;
};
