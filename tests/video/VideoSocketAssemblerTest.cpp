// Reassembly of video messages from reads of any size, in the assembler a
// video connection reads with.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "video/VideoSocket.h"
#include "wire/MessageAssembler.h"
#include "wire/PacketHeader.h"

namespace {

std::string Message(std::uint32_t type, std::uint32_t stamp, const std::string& payload) {
    unsigned char header[kPacketHeaderSize];
    PacketHeader{static_cast<std::uint32_t>(payload.size()), type, stamp}.Encode(header);
    return std::string(reinterpret_cast<char*>(header), sizeof header) + payload;
}

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 251);
    return bytes;
}

struct Delivered {
    PacketHeader header;
    std::string payload;
};

// Feeds the stream in reads of the given sizes (cycled), never more than the
// assembler offers, and collects every whole message.
std::vector<Delivered> Feed(const std::string& stream, const std::vector<std::size_t>& readSizes,
                            bool* oversized = nullptr) {
    MessageAssembler assembler{VideoSocket::kMaxPayload};
    assembler.Allocate();
    std::vector<Delivered> out;
    std::size_t at = 0;
    for (std::size_t step = 0; at < stream.size(); ++step) {
        MessageAssembler::Room room = assembler.NextRoom();
        std::size_t count = std::min({room.count, readSizes[step % readSizes.size()], stream.size() - at});
        std::memcpy(room.at, stream.data() + at, count);
        at += count;
        auto progress = assembler.Advance(count);
        if (progress == MessageAssembler::Progress::Oversized) {
            if (oversized) *oversized = true;
            break;
        }
        if (progress == MessageAssembler::Progress::Whole) {
            PacketHeader header = assembler.Header();
            out.push_back({header, std::string(reinterpret_cast<const char*>(assembler.Payload()), header.length)});
            assembler.Restart();
        }
    }
    return out;
}

struct PieceCase {
    const char* name;
    std::vector<std::size_t> reads;
};

// Test names and reports show the case's name, not its bytes.
void PrintTo(const PieceCase& c, std::ostream* out) { *out << c.name; }

class AssemblerPieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(AssemblerPieces, HundredThousandBytePayloadIsDeliveredOnceWhole) {
    std::string payload = Pattern(100000);
    std::string stream = Message(msg::kVideoFrame, 17, payload) + Message(msg::kVideoFrame, 18, "");
    std::vector<Delivered> got = Feed(stream, GetParam().reads);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].header.type, msg::kVideoFrame);
    EXPECT_EQ(got[0].header.stamp, 17u);
    EXPECT_EQ(got[0].payload, payload);
    EXPECT_EQ(got[1].header.length, 0u);  // the header alone, empty payload
    EXPECT_EQ(got[1].header.stamp, 18u);
}

INSTANTIATE_TEST_SUITE_P(ReadSizes, AssemblerPieces,
                         ::testing::Values(PieceCase{"OneByte", {1}}, PieceCase{"HeaderInFiveAndSeven", {5, 7, 4096}},
                                           PieceCase{"Uneven", {3, 1000, 11, 65536, 2}}, PieceCase{"Largest", {640000}},
                                           PieceCase{"Prime", {997}}),
                         [](const ::testing::TestParamInfo<PieceCase>& info) { return std::string(info.param.name); });

TEST(VideoMessageAssembler, OffersOnlyTheRestOfTheCurrentMessage) {
    MessageAssembler assembler{VideoSocket::kMaxPayload};
    assembler.Allocate();
    EXPECT_EQ(assembler.NextRoom().count, kPacketHeaderSize);
    std::string stream = Message(msg::kVideoFormat, 0, Pattern(16));
    std::memcpy(assembler.NextRoom().at, stream.data(), kPacketHeaderSize);
    EXPECT_EQ(assembler.Advance(kPacketHeaderSize), MessageAssembler::Progress::Partial);
    EXPECT_EQ(assembler.NextRoom().count, 16u);
}

TEST(VideoMessageAssembler, MessageLargerThanTheBufferIsRefusedBeforeAnyPayload) {
    struct Case {
        std::uint32_t length;
        bool refused;
    };
    const Case cases[] = {
        {VideoSocket::kMaxPayload, false},
        {VideoSocket::kMaxPayload + 1, true},
        {0xFFFFFFFFu, true},  // 12 + length must not wrap around
    };
    for (const Case& c : cases) {
        unsigned char header[kPacketHeaderSize];
        PacketHeader{c.length, msg::kVideoFrame, 0}.Encode(header);
        MessageAssembler assembler{VideoSocket::kMaxPayload};
        assembler.Allocate();
        std::memcpy(assembler.NextRoom().at, header, sizeof header);
        auto progress = assembler.Advance(sizeof header);
        EXPECT_EQ(progress == MessageAssembler::Progress::Oversized, c.refused) << c.length;
        if (c.refused) {
            EXPECT_EQ(assembler.NextRoom().count, 0u);
            EXPECT_EQ(assembler.Advance(100), MessageAssembler::Progress::Oversized);
            EXPECT_EQ(assembler.Received(), kPacketHeaderSize);  // nothing more is taken
        }
    }
}

}  // namespace
