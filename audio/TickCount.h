#pragma once
// Milliseconds of a monotonic clock, wrapping at 2^32: the stamp of every
// voice message. Differences are taken as unsigned 32-bit values.

#include <cstdint>

std::uint32_t TickCount();
