#pragma once
// What tells the user that a caller waits while the call-request question
// is open, besides the question itself: the ring through the output device
// (unless AUDIOINFO Ring is 0) and a desktop notification naming the
// caller's address and name. Both stop with Stop, when the question is
// answered or the caller leaves.
//
// UI thread only.

#include <string>

#include "audio/RingPlayer.h"
#include "platform/DesktopNotification.h"

class CallRequestAlert {
  public:
    void Start(const std::string& callerAddress, const std::string& callerName, const std::string& caption);
    void Stop();

  private:
    RingPlayer ring_;
    DesktopNotification notification_;
};
