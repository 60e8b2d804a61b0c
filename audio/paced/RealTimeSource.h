#pragma once
// A capture stream without a sound card: samples come from Produce (a file,
// silence) and are handed out no faster than a real device would record them.

#include "audio/PcmSource.h"
#include "audio/paced/RealTimeClock.h"

class RealTimeSource : public PcmSource {
  public:
    bool Start() override;
    int Read(std::int16_t* samples, int count, int timeoutMs) override;
    void Stop() override {}
    // What the clock has passed and was not read yet.
    int DelaySamples() override;

  protected:
    // Fills count samples, the next ones of the stream.
    virtual void Produce(std::int16_t* samples, int count) = 0;

  private:
    // Device thread only (Start runs before it, on the thread that opens).
    RealTimeClock clock_;
    std::int64_t delivered_ = 0;  // samples handed out since Start
};
