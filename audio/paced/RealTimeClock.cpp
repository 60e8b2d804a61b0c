#include "audio/paced/RealTimeClock.h"

#include <algorithm>
#include <thread>

#include "audio/PcmFormat.h"

std::int64_t RealTimeClock::SamplesElapsed() const {
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_);
    return elapsed.count() * pcm::kSampleRate / 1000000;
}

bool RealTimeClock::SleepUntil(std::int64_t samples, int timeoutMs) const {
    auto due = start_ + std::chrono::microseconds(samples * 1000000 / pcm::kSampleRate);
    auto limit = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::this_thread::sleep_until(std::min(due, limit));
    return Clock::now() >= due;
}
