#pragma once
// The phone's playback stream through its own volume: every block is
// scaled by the PlaybackGain on its way to the driver's sink.

#include <memory>
#include <vector>

#include "audio/PcmSink.h"

class PlaybackGain;

class GainSink : public PcmSink {
  public:
    GainSink(std::unique_ptr<PcmSink> sink, const PlaybackGain& gain) : sink_(std::move(sink)), gain_(gain) {}

    int Write(const std::int16_t* samples, int count, int timeoutMs) override;
    void Drop() override { sink_->Drop(); }
    int DelaySamples() override { return sink_->DelaySamples(); }

  private:
    std::unique_ptr<PcmSink> sink_;
    const PlaybackGain& gain_;
    std::vector<std::int16_t> scaled_;  // the writing thread's
};
