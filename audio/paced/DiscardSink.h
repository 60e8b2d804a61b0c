#pragma once
// Plays into nowhere at the pace of a real device: the stand-in for a sound
// card that cannot be opened, so the player's pending count still drains.

#include "audio/paced/RealTimeSink.h"

class DiscardSink : public RealTimeSink {
  protected:
    bool Emit(const std::int16_t*, int) override { return true; }
};
