#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/fakes/LoopbackPair.h"
#include "tests/fakes/TestSupport.h"
#include "wire/MessageAssembler.h"
#include "wire/PacketHeader.h"
#include "wire/StreamIo.h"

namespace {

using testing_support::LoopbackPair;
using testing_support::PumpFor;

std::vector<unsigned char> Message(std::uint32_t type, const std::string& payload) {
    std::vector<unsigned char> bytes(kPacketHeaderSize + payload.size());
    PacketHeader{static_cast<std::uint32_t>(payload.size()), type, 0}.Encode(bytes.data());
    std::memcpy(bytes.data() + kPacketHeaderSize, payload.data(), payload.size());
    return bytes;
}

TEST(BoundedSend, GivesUpAfterTenCallsWhateverEachCallDid) {
    // Each row: bytes to send, what every call accepts (-1: an error), whether
    // the send succeeds, and how many calls it makes.
    struct Case {
        const char* name;
        long count;
        long perCall;
        int failFirst;
        int ok;
        int calls;
    } cases[] = {
        {"all at once", 12, 100, 0, 1, 1},
        {"three bytes a call, fits in ten", 30, 3, 0, 1, 10},
        {"three bytes a call, one byte too many", 31, 3, 0, 0, 10},
        {"ten errors", 12, -1, 10, 0, 10},
        {"nine errors then all", 12, 100, 9, 1, 10},
    };
    for (const Case& c : cases) {
        int calls = 0;
        long left = c.count;
        auto send = [&](const void*, std::size_t n) -> long {
            ++calls;
            EXPECT_EQ(static_cast<long>(n), left) << c.name;  // a failed call changes nothing
            if (calls <= c.failFirst || c.perCall < 0) return -1;
            long sent = std::min<long>(c.perCall, static_cast<long>(n));
            left -= sent;
            return sent;
        };
        std::vector<unsigned char> data(c.count);
        EXPECT_EQ(stream::SendAll(send, data.data(), c.count), c.ok) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
    }
    auto never = [](const void*, std::size_t) -> long { return 0; };
    EXPECT_EQ(stream::SendAll(never, nullptr, 5), 0);
    EXPECT_EQ(stream::SendAll(never, "x", 0), 0);
}

// Reading a control connection: the assembler with the control channel's
// 1,024-byte payload storage, fed by a socket.
class MessageStreamReading : public ::testing::Test {
  protected:
    using Progress = MessageAssembler::Progress;
    void SetUp() override {
        assembler.Allocate();
        ASSERT_TRUE(pair.accepted.IsOpen());
    }
    // A whole message stays in the assembler until the next read.
    Progress Read() {
        PumpFor(20);  // let the bytes cross loopback
        if (last == Progress::Whole) assembler.Restart();
        last = assembler.ReadFrom(pair.accepted);
        return last;
    }
    std::uint32_t Type() const { return assembler.Header().type; }
    std::uint32_t Length() const { return assembler.Header().length; }
    std::string Payload() const { return std::string(reinterpret_cast<const char*>(assembler.Payload()), Length()); }
    LoopbackPair pair;
    MessageAssembler assembler{1024};
    Progress last = Progress::Partial;
};

TEST_F(MessageStreamReading, AMessageInTransitIsTakenAsItArrivesAndHandedOnWhole) {
    auto bytes = Message(msg::kCallAccept, "abcdef");
    for (std::size_t cut : {5u, 14u}) {  // inside the header, inside the payload
        ASSERT_TRUE(pair.PeerWrite(bytes.data(), cut));
        EXPECT_EQ(Read(), Progress::Partial) << cut;
        EXPECT_EQ(pair.accepted.ReadableBytes(), 0) << cut;  // nothing left waiting in the socket
        ASSERT_TRUE(pair.PeerWrite(bytes.data() + cut, bytes.size() - cut));
        ASSERT_EQ(Read(), Progress::Whole) << cut;
        EXPECT_EQ(Type(), msg::kCallAccept);
        EXPECT_EQ(Payload(), "abcdef");
    }
}

TEST_F(MessageStreamReading, TwoMessagesInOneReadAreTakenOnePerReadInOrder) {
    auto first = Message(msg::kVideoReady, "");
    auto second = Message(msg::kCallReject, "no");
    first.insert(first.end(), second.begin(), second.end());
    ASSERT_TRUE(pair.PeerWrite(first.data(), first.size()));
    ASSERT_EQ(Read(), Progress::Whole);
    EXPECT_EQ(Type(), msg::kVideoReady);
    EXPECT_EQ(Length(), 0u);
    ASSERT_EQ(Read(), Progress::Whole);
    EXPECT_EQ(Type(), msg::kCallReject);
    EXPECT_EQ(Length(), 2u);
    EXPECT_EQ(Read(), Progress::Partial);
}

TEST_F(MessageStreamReading, AMessageLargerThanTheStorageIsNeverRead) {
    auto big = Message(msg::kCallRequest, std::string(1025, 'x'));
    ASSERT_TRUE(pair.PeerWrite(big.data(), big.size()));
    EXPECT_EQ(Read(), Progress::Oversized);
    EXPECT_EQ(Read(), Progress::Oversized);
    EXPECT_EQ(pair.accepted.ReadableBytes(), static_cast<long>(big.size() - kPacketHeaderSize));
}

TEST(PacketHeader, HangUpIsTheTwelveBytesOfTheWire) {
    unsigned char bytes[kPacketHeaderSize];
    PacketHeader{0, msg::kHangUp, 0}.Encode(bytes);
    const unsigned char expected[] = {0, 0, 0, 0, 0x02, 0x10, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof expected));
}

}  // namespace
