#include "call/PeerSilence.h"

#include "platform/SettingsStore.h"

std::int64_t PeerSilence::ConfiguredLimitMs() {
    // A day is far beyond any outage a user sits out; a limit outside 1 s to
    // a day is an edited setting and the usual 30 s applies.
    constexpr int kMaxSeconds = 24 * 3600;
    int seconds = SettingsStore::ReadNumber(settings::kNetworkInfo, "LostAfterSeconds");
    if (seconds < 1 || seconds > kMaxSeconds) return kDefaultLimitMs;
    return std::int64_t(seconds) * 1000;
}
