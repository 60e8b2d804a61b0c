// The silence limit of a call on a fake clock, and the setting that sets it.

#include <gtest/gtest.h>

#include "call/PeerSilence.h"
#include "platform/SettingsStore.h"
#include "tests/fakes/TestSupport.h"

namespace {

TEST(PeerSilence, EndsACallOnlyAfterTheLimitWithoutAnySign) {
    struct Row {
        const char* what;
        std::vector<std::int64_t> signs;  // ms of each sign after the start, in arrival order
        std::int64_t at;                  // ms after the start
        bool lost;
    };
    const Row rows[] = {
        {"nothing heard for 29.999 s", {}, 29999, false},
        {"nothing heard for 30 s", {}, 30000, true},
        {"an outage of 25 s after the last voice", {5000}, 30000, false},
        {"heard at 5 s, silent for 30 s since", {5000}, 35000, true},
        {"an older sign reported late counts for nothing", {20000, 1000}, 49999, false},
        {"a late-reported older sign does not end a call", {20000, 1000}, 50000, true},
    };
    for (const Row& row : rows) {
        PeerSilence silence;
        const std::int64_t start = 1000000;
        silence.Start(start);
        for (std::int64_t sign : row.signs) silence.Heard(start + sign);
        EXPECT_EQ(silence.Lost(start + row.at), row.lost) << row.what;
    }
}

TEST(PeerSilence, TheLimitIsASettingWithThirtySecondsForAnythingOutOfRange) {
    testing_support::TempConfigHome home;
    struct Row {
        const char* stored;  // nullptr: not stored
        std::int64_t limitMs;
    };
    const Row rows[] = {{nullptr, 30000}, {"5", 5000}, {"0", 30000}, {"-3", 30000}, {"86401", 30000}, {"x", 30000}};
    for (const Row& row : rows) {
        if (row.stored) SettingsStore::WriteText(settings::kNetworkInfo, "LostAfterSeconds", row.stored);
        EXPECT_EQ(PeerSilence::ConfiguredLimitMs(), row.limitMs) << (row.stored ? row.stored : "none");
    }
}

}  // namespace
