#pragma once
// How long a call's peer has gone unheard. Every sign of the peer counts: a
// voice datagram, a video byte or acknowledgement, a control message or an
// answered keepalive probe. A call whose peer has given no sign for the
// limit (30 s unless NETWORKINFO "LostAfterSeconds" says otherwise) has lost
// its connection; an outage shorter than that is sat out.
//
// Milliseconds of the caller's clock; UI thread.

#include <cstdint>

class PeerSilence {
  public:
    static constexpr std::int64_t kDefaultLimitMs = 30000;

    explicit PeerSilence(std::int64_t limitMs = kDefaultLimitMs) : limitMs_(limitMs) {}
    // The limit the settings give, in milliseconds.
    static std::int64_t ConfiguredLimitMs();

    // The call is up: the peer was heard just now.
    void Start(std::int64_t nowMs) { lastHeardMs_ = nowMs; }
    // A sign of the peer at atMs; an older sign than one known changes nothing.
    void Heard(std::int64_t atMs) {
        if (atMs > lastHeardMs_) lastHeardMs_ = atMs;
    }
    std::int64_t SilentFor(std::int64_t nowMs) const { return nowMs - lastHeardMs_; }
    bool Lost(std::int64_t nowMs) const { return SilentFor(nowMs) >= limitMs_; }
    std::int64_t LimitMs() const { return limitMs_; }

  private:
    std::int64_t limitMs_;
    std::int64_t lastHeardMs_ = 0;
};
