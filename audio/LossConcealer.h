#pragma once
// Fills the place of lost voice frames as GSM full-rate receivers do. A lost
// frame is replaced by the last good one, repeated; over successive losses
// the repeats are muted step by step (the block amplitude lowered 3 dB a
// frame, 0.75 dB a subframe, and the long-term gain held back so the pitch
// loop cannot keep the level up) until they are silent after 320 ms. The
// decoder runs on through the repeats, so the sound neither stops nor starts
// with a jump; the first good frame after muted repeats is faded in over
// 15 ms from the level the repeats had reached (from 36 dB down after
// silent ones).
//
// Works on frames, before decoding; one object per stream, on the thread
// that plays it.

#include "audio/GsmFrame.h"

class LossConcealer {
  public:
    static constexpr int kSilentAfter = 16;  // lost frames in a row: 320 ms

    // A frame that arrived: passed on (faded in after muted repeats) and kept
    // for the losses to come.
    GsmFrame Good(const GsmFrame& frame);
    // The frame to play in the place of a lost one.
    GsmFrame Lost();
    // Frames lost in a row up to now (0 after a good one).
    int LostRun() const { return lostRun_; }

  private:
    // Amplitude steps taken off subframe s of the r-th lost frame in a row.
    static int MutingSteps(int lostRun, int subframe);

    GsmFrame last_;  // the last good frame; all zero before the first
    int lostRun_ = 0;
};
