#pragma once
// Rings while a caller waits for the user's answer: the phone's own tone
// pattern (two 0.4 s bursts of 400 Hz + 450 Hz, 0.2 s apart, then 2 s of
// silence) played through the AUDIOINFO output device from a thread of its
// own. The device is open only while it rings, so the call's player can
// open it the moment the question is answered.
//
// Start and Stop run on the owner's (UI) thread.

#include <cstdint>
#include <memory>
#include <string>

#include "audio/PcmSink.h"
#include "platform/WorkerThread.h"

class RingPlayer {
  public:
    static constexpr int kCycleSamples = 3 * 8000;  // one ring: 3 s at 8 kHz

    RingPlayer() = default;
    ~RingPlayer() { Stop(); }
    RingPlayer(const RingPlayer&) = delete;
    RingPlayer& operator=(const RingPlayer&) = delete;

    // Opens the AUDIOINFO output device (ALSA's default when none is named)
    // and rings until Stop; false, with the reason, when it cannot open.
    // Ringing already is success.
    bool Start(std::string* error);
    void Stop();
    bool IsRinging() const { return sink_ != nullptr; }

    // The ring's sample at position index (samples since the ring began).
    static std::int16_t SampleAt(std::int64_t index);

  private:
    static int DeviceProcedure(WorkerThread* thread);

    std::unique_ptr<PcmSink> sink_;  // UI thread opens and closes it; the device thread writes it between
    WorkerThread deviceThread_;
};
