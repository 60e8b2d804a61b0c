#pragma once
// The compress thread's bookkeeping for the own video: the stamp of the
// next frame, whether it must be a key frame, and where each compressed
// frame goes (queued in chunks, or dropped whole). See VideoPacing.h for
// the rules. Used by the compress thread only.

#include <cstdint>

class FrameSchedule {
  public:
    enum class Outcome { Queue, Drop };

    struct Placement {
        Outcome outcome;
        std::int32_t chunkSize;  // bytes per payload chunk
        std::uint32_t stamp;     // the frame's stamp
    };

    // A new stream: stamp 0 (a key frame) next.
    void Restart();
    // 1 when the next frame, sent in chunks of chunkSize, is to be a key
    // frame: after a stream's start or a lost frame always; at stamp 0 only
    // while the last key frame would leave in time (VideoPacing.h).
    int KeyFrameRequest(std::int32_t chunkSize) const;
    // A compressed frame (a key frame or not) of length bytes behind
    // `queued` chunks at this budget (bytes per second). The stamp advances
    // either way; a dropped frame makes the next one a key frame.
    Placement Place(std::int32_t queued, std::int32_t length, std::int32_t budget, bool keyFrame);
    // The frame never reached the queue (it could not be compressed, or the
    // queue refused it after Place): the next frame is a key frame. A frame
    // that was not compressed uses no stamp.
    void FrameNotQueued() { previousLost_ = 1; }

    int Stamp() const { return stamp_; }

  private:
    int stamp_ = 0;
    int previousLost_ = 0;
    std::int32_t keyFrameLength_ = 0;  // of the last key frame of this stream; 0 before the first (in time)
};
