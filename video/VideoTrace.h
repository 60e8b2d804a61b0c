#pragma once
// What the video part writes to the trace for tools that measure a call
// from it: a running count of the frames sent and of the peer's frames
// decoded, one line every kFramesPerCountLine frames.

#include <cstdint>

namespace videotrace {
constexpr std::uint32_t kFramesPerCountLine = 25;
}  // namespace videotrace
