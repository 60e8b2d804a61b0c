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
    // 1 when the next frame is to be a key frame.
    int KeyFrameRequest() const;
    // A compressed frame of length bytes behind `queued` chunks at this
    // budget (bytes per second). The stamp advances either way; a dropped
    // frame makes the next one a key frame.
    Placement Place(std::int32_t queued, std::int32_t length, std::int32_t budget);
    // The frame never reached the queue (it could not be compressed, or the
    // queue refused it after Place): the next frame is a key frame. A frame
    // that was not compressed uses no stamp.
    void FrameNotQueued() { previousLost_ = 1; }

    int Stamp() const { return stamp_; }

  private:
    int stamp_ = 0;
    int previousLost_ = 0;
};
