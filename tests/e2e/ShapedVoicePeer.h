#pragma once
// A call's peer that speaks the wire from raw sockets and sends its voice
// over a line it shapes itself: datagrams lost (alone or in bursts), one
// arriving behind the next, delayed by jitter, or held by a stall and then
// delivered all at once. It calls a real copy of the phone, sends a speech
// clip as the phone's own sender would (one VoiceFrame of three GSM 06.10
// blocks every 120 ms, stamped with the peer's millisecond clock when the
// delivery was recorded), hangs up, and hands back what the phone played
// into its WAV file, placed on the clip's clock, so a listener's score and
// the play delay can be read off it.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/audio/PlayScore.h"
#include "tests/audio/SpeechMatch.h"

namespace e2e {

// Times are milliseconds of the clip (0: its first sample is spoken).
struct LineShape {
    double lossShare = 0;     // share of the datagrams lost
    int burst = 1;            // lost datagrams come in runs of this many
    double reorderShare = 0;  // share of the datagrams that arrive just behind the next one
    int jitterMs = 0;         // each datagram sent in the jitter span is late by 0..jitterMs
    int jitterFromMs = 0, jitterToMs = 0;
    int stallAtMs = -1;  // the line holds what is sent from here for stallMs, then delivers it at once
    int stallMs = 0;
    unsigned seed = 1;
};

// One datagram as the line delivers it: its number (0: the clip's first
// 120 ms) and when it leaves the peer.
struct Departure {
    int datagram;
    double atMs;
};
// The datagrams that get through, in the order they leave.
std::vector<Departure> Schedule(const LineShape& shape, int datagrams);

struct ShapedCall {
    std::string phoneAddress = "127.0.0.2";
    std::string peerAddress = "127.0.0.3";
    // The peer's voice port: any, as the voice protocol allows; 6120 is the
    // caller's port, where today's receiver expects it.
    std::uint16_t voicePort = 6120;
    std::string folder;   // where the phone's output goes
    std::string program;  // the phone's executable; empty: the one built here
};

struct PlayedVoice {
    bool ok = false;
    std::string error;
    speech::Samples played;  // what the phone played, from its player's start
    // When the played file's first sample was played, on the clip's clock
    // (negative: before the clip began).
    double originMs = 0;
};

// What a listener makes of the played voice against the reference (the
// clip through a GSM 06.10 coder): the correlation of the speech envelope
// (each delivery aligned within 150 ms, as the delay may move), holes, clicks, and the play delay
// of two pieces of the clip (mouth to ear, the 120 ms of recording
// included), each 1.5 s from the given clip time on; -1 where the piece
// was not found.
struct VoiceScore {
    double correlation = 0;
    speech::Holes holes;
    int clicks = 0;
    double delayEarlyMs = -1, delayLateMs = -1;
};
VoiceScore ScoreVoice(const speech::Samples& reference, const PlayedVoice& voice, int earlyMs, int lateMs);

// Calls a phone started for the purpose at call.phoneAddress and sends it
// the clip (8 kHz) coded by another program's GSM 06.10 coder (sox).
PlayedVoice SendOverShapedLine(const ShapedCall& call, const speech::Samples& clip, const LineShape& shape);

}  // namespace e2e
