#pragma once
// The user's video quality as a ceiling. Frames are coded at the current
// quality, which starts at the ceiling; a frame too long for the line (it
// would be dropped, or take longer than the pacing allows) is coded again
// coarser, as a key frame since the peer never gets the first coding, until
// it fits or the coarsest quality is reached; a late delta shorter than a
// key frame goes as it is, and only the frames after it are coarser. The quality then stays down
// and climbs back one step after a run of frames that fitted with room to
// spare, so the key frames that follow need no second coding as a rule.
//
// Used by the compress thread only; Restart runs before it starts.

#include <cstdint>

class QualityCeiling {
  public:
    static constexpr std::int32_t kStep = 2000;  // quality per coarser coding
    static constexpr std::int32_t kRecoverStep = 500;
    static constexpr int kRecoverAfter = 20;  // frames that fitted with room to spare

    void Restart(std::int32_t ceiling);
    // The user changed the quality: a lower ceiling applies at once.
    void SetCeiling(std::int32_t ceiling);
    std::int32_t Current() const { return current_; }

    // The frame just coded at Current() was too long: lowers the quality.
    // false when it was the coarsest already (nothing can be gained).
    bool Coarser();
    // The frame just coded at Current() is too long for the line: it would
    // not fit the queue (fits false) or would leave late. Lowers the quality
    // and returns whether to code it again, as a key frame (the peer never
    // gets this coding): not at the coarsest quality, nor for a late delta
    // that fits and is shorter than the stream's last key frame when that
    // was coded no finer than the new quality, as a key frame coded again
    // would then be no shorter; such a delta leaves sooner as it is, and the
    // frames after it are coded coarser.
    bool CodeAgain(bool fits, bool keyFrame, std::int32_t length);
    // A frame of length bytes fitted and is sent; roomy when it took at
    // most half what was allowed.
    void Fitted(bool roomy, bool keyFrame, std::int32_t length);

  private:
    std::int32_t ceiling_ = 0;
    std::int32_t current_ = 0;
    int roomyRun_ = 0;
    std::int32_t keyFrameLength_ = 0;  // the stream's last key frame; 0 before the first
    std::int32_t keyFrameQuality_ = 0;
};
