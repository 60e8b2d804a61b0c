#pragma once
// Drops late voice: a block is played only when the sender stamped it less
// than 500 ms after the previous voice block (unsigned 32-bit difference, so
// a block stamped earlier than its predecessor is dropped too). The last
// stamp moves on with every voice block, played or not. Stamp 0 as the last
// stamp means none yet, so the first block after a reset is always played.

#include <cstdint>

class VoiceStampFilter {
  public:
    static constexpr std::uint32_t kLateMs = 500;

    void Reset() { lastStamp_ = 0; }
    bool Accept(std::uint32_t stamp);

  private:
    std::uint32_t lastStamp_ = 0;  // the receiving thread's
};
