// Calls in a row between the same two copies, placed and answered from
// outside, hung up by each side in turn. Every call carries voice and video
// both ways, and after the last call each copy holds as many descriptors and
// threads as after the tenth, and about as much memory. KOVANY_SOAK_CALLS
// sets the number of calls (tools/soak.sh runs 200).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/e2e/CallPair.h"

namespace {

using e2e::CallPair;
using e2e::ProcessFigures;
using e2e::SettledFiguresOf;

int CallCount() {
    const char* text = std::getenv("KOVANY_SOAK_CALLS");
    int calls = text ? std::atoi(text) : 0;
    return calls >= 11 ? calls : 20;
}

void Print(const char* when, const char* side, const ProcessFigures& f) {
    std::printf("%s, %s: %d descriptors (%d of its own), %d threads (%d of its own), %ld kB resident\n", when, side,
                f.descriptors, f.OwnDescriptors(), f.threads, f.ownThreads, f.residentKb);
}

TEST(Soak, CallsInARowCarryBothMediaAndLeaveNothingBehind) {
    const int calls = CallCount();
    CallPair pair("127.0.0.22", "127.0.0.23");
    ASSERT_TRUE(pair.Start()) << pair.Traces();
    ProcessFigures afterTenth[2];
    for (int n = 1; n <= calls; ++n) {
        ASSERT_TRUE(pair.Connect(n)) << "call " << n << "\n" << pair.Traces();
        ASSERT_TRUE(pair.CarriesVoiceAndVideo(n)) << "call " << n << "\n" << pair.Traces();
        ASSERT_TRUE(pair.HangUp(n, n % 2 ? pair.caller : pair.callee)) << "call " << n << "\n" << pair.Traces();
        if (n == 10) {
            afterTenth[0] = SettledFiguresOf(pair.caller.Pid());
            afterTenth[1] = SettledFiguresOf(pair.callee.Pid());
        }
    }
    const ProcessFigures afterLast[2] = {SettledFiguresOf(pair.caller.Pid()), SettledFiguresOf(pair.callee.Pid())};
    const char* names[2] = {"caller", "callee"};
    std::printf("%d calls\n", calls);
    for (int i = 0; i < 2; ++i) {
        Print("after call 10", names[i], afterTenth[i]);
        Print("after the last call", names[i], afterLast[i]);
        EXPECT_EQ(afterLast[i].OwnDescriptors(), afterTenth[i].OwnDescriptors())
            << names[i] << "\n"
            << afterTenth[i].descriptorNames << "\n"
            << afterLast[i].descriptorNames;
        EXPECT_EQ(afterLast[i].ownThreads, afterTenth[i].ownThreads) << names[i];
        EXPECT_LE(afterLast[i].residentKb, afterTenth[i].residentKb * 105 / 100) << names[i];
    }
}

}  // namespace
