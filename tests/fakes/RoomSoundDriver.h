#pragma once
// The simulated room as a sound driver, for tests and benchmarks only: it is
// registered by test programs (and the test build of the phone that the
// end-to-end echo test runs), never by the phone users get. Both the input
// and the output device are named
//
//     room:DELAY_MS|ATTENUATION_DB|NEAR_WAV|OUT_WAV
//
// and the same name means the same room within a process: what the output
// plays (at real-time pace) comes back into the input DELAY_MS later,
// attenuated, with a reverberant tail, mixed with NEAR_WAV (the near-end
// talker, from the input's start on). OUT_WAV, when not empty, receives what
// the output plays, as the WAV-file driver writes it. The output reports
// the room's delay as part of its own (a sound card whose way from
// loudspeaker to microphone takes that long), as ALSA reports its latency.

class RoomSoundDriver {
  public:
    // Registers the "room" driver (idempotent).
    static void Install();
};
