// The video channel over loopback with the real codec module and fake
// windows: what goes on the wire, how starting, pausing and stopping
// behave, and the peer side's reaction to format and frame messages. Each
// test binds loopback addresses of its own (127.0.0.71 and up).

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"
#include "tests/fakes/FakeVideoWindows.h"
#include "tests/fakes/TestSupport.h"
#include "tests/fakes/WirePeer.h"
#include "video/VideoChannel.h"
#include "video/VideoPacing.h"
#include "wire/FrameQueue.h"
#include "wire/PacketHeader.h"

using testing_support::FakeLocalVideo;
using testing_support::FakePeerWindow;
using testing_support::PumpFor;
using testing_support::PumpUntil;
using testing_support::RecordingTarget;
using testing_support::WireMessage;
using testing_support::WirePeer;

namespace {

const char* const kOwnAddress = "127.0.0.71";
const char* const kPeerAddress = "127.0.0.72";
const char* const kStrangerAddress = "127.0.0.73";
constexpr std::uint32_t kKxvc = 0x4356584B;

std::string Le32(std::uint32_t v) {
    unsigned char b[4];
    PutLe32(b, v);
    return std::string(reinterpret_cast<char*>(b), 4);
}

std::string FormatPayload(std::uint32_t width, std::uint32_t height) {
    return Le32(1) + Le32(width) + Le32(height) + Le32(kKxvc);
}

// Plays the main window: relays the video socket events back to the
// channel, as the real one does, and records the channel's notices.
class MainWindowStandIn : public RecordingTarget {
  public:
    explicit MainWindowStandIn(VideoChannel& channel) {
        onMessage = [&channel](const testing_support::RecordedMessage& m) {
            if (m.message == wm::kVideoSocket) channel.OnSocketEvent(m.wParam, m.lParam);
        };
    }
    std::vector<WParam> Notices() const { return Codes(wm::kVideoNotice); }
};

class VideoChannelTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing_support::UseCodecModule(); }
    void SetUp() override {
        SettingsStore::WriteText(settings::kNetworkInfo, "LocalAddress", kOwnAddress);
        SettingsStore::WriteNumber(settings::kUserInfo, "VideoQuality", 7);
        channel.SetNotify(&window, wm::kVideoSocket);
        channel.SetVideoWindows(&camera, &peerWindow);
    }
    void TearDown() override {
        channel.DisconnectVideo();
        channel.StopListening();
    }
    // The channel's outgoing connection to a peer that reads what it sends.
    void ConnectToReader(std::int32_t budget) {
        channel.SetBudget(budget);
        ASSERT_TRUE(reader.Listen(kPeerAddress, port::kVideo));
        channel.ConnectVideo(kPeerAddress, port::kVideo);
        ASSERT_TRUE(reader.Accept());
        ASSERT_TRUE(PumpUntil([&] { return channel.IsActive() == 1 || !camera.CaptureReady(); }));
    }
    // Reads messages until `count` frame messages came; returns all read.
    std::vector<WireMessage> ReadFrames(int count, int timeoutMs = 8000) {
        std::vector<WireMessage> all;
        int frames = 0;
        WireMessage message;
        while (frames < count && reader.Read(message, timeoutMs)) {
            all.push_back(message);
            if (message.type == msg::kVideoFrame) ++frames;
        }
        return all;
    }

    testing_support::TempConfigHome home;
    VideoChannel channel;
    MainWindowStandIn window{channel};
    FakeLocalVideo camera{176, 144};
    FakePeerWindow peerWindow;
    WirePeer reader;
};

TEST_F(VideoChannelTest, SendsTheFormatThenFramesWithRunningStampsAtOneChunkPerTick) {
    const std::int32_t budget = 20000;
    QElapsedTimer timer;
    timer.start();
    ConnectToReader(budget);
    EXPECT_EQ(window.Notices(), std::vector<WParam>{wm::kOwnMediaStarted});
    EXPECT_EQ(camera.preview.load(), 0);

    std::vector<WireMessage> messages = ReadFrames(8);
    const qint64 elapsedMs = timer.elapsed();
    ASSERT_GE(messages.size(), 9u);
    EXPECT_EQ(messages[0].type, msg::kVideoFormat);
    EXPECT_EQ(messages[0].payload, FormatPayload(176, 144));
    std::size_t bytes = 0;
    const std::size_t chunk = std::size_t(pacing::ChunkSize(budget));
    for (std::size_t i = 0; i < messages.size(); ++i) {
        bytes += kPacketHeaderSize + messages[i].payload.size();
        if (i == 0) continue;
        EXPECT_EQ(messages[i].type, msg::kVideoFrame);
        EXPECT_EQ(messages[i].stamp, std::uint32_t(i - 1));
        EXPECT_GT(messages[i].payload.size(), 0u);
    }
    // At most one chunk's worth leaves per tick, the format message included.
    EXPECT_LE(bytes, std::size_t((elapsedMs / pacing::kTickMs + 2)) * chunk);
}

TEST_F(VideoChannelTest, EmptyFramesNeitherStartCompressionNorStallSending) {
    camera.emptyGrabs.store(6);
    ConnectToReader(40000);
    std::vector<WireMessage> messages = ReadFrames(2);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].type, msg::kVideoFormat);
    EXPECT_EQ(messages[1].stamp, 0u);
    EXPECT_GE(camera.grabs.load(), 8);
}

TEST_F(VideoChannelTest, CameraNotReadyWaitsForResumeWhichSendsTheFormatFirst) {
    camera.ready.store(0);
    ConnectToReader(40000);
    PumpFor(200);
    EXPECT_EQ(channel.IsActive(), 0);
    EXPECT_TRUE(window.Notices().empty());
    WireMessage message;
    EXPECT_FALSE(reader.Read(message, 300));

    camera.ready.store(1);
    channel.ResumeVideo();
    EXPECT_EQ(channel.IsActive(), 1);
    std::vector<WireMessage> messages = ReadFrames(1);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].type, msg::kVideoFormat);
    EXPECT_EQ(messages[1].stamp, 0u);
    EXPECT_TRUE(window.Notices().empty());  // resuming announces nothing
}

TEST_F(VideoChannelTest, PauseLetsTheQueueDrainAndResumeQueuesTheFormatBehindIt) {
    ConnectToReader(2095);  // 104-byte chunks: a frame takes many ticks
    ASSERT_TRUE(PumpUntil([&] { return channel.QueuedChunks() > 5; }));
    channel.PauseVideo();
    EXPECT_EQ(channel.IsActive(), 0);
    EXPECT_EQ(camera.preview.load(), 1);
    const std::int32_t queued = channel.QueuedChunks();
    EXPECT_GT(queued, 0);
    // Drains one chunk per tick while the reader keeps reading.
    WireMessage message;
    ASSERT_TRUE(reader.Read(message));  // the format message
    EXPECT_EQ(message.type, msg::kVideoFormat);
    ASSERT_TRUE(reader.Read(message));  // the frame that was queued
    EXPECT_EQ(message.type, msg::kVideoFrame);
    EXPECT_EQ(message.stamp, 0u);

    // Resume while chunks are queued: the next format message follows them.
    ASSERT_TRUE(PumpUntil([&] { return channel.QueuedChunks() == 0; }, 20000));
    channel.SetBudget(20000);
    channel.ResumeVideo();
    ASSERT_TRUE(PumpUntil([&] { return channel.QueuedChunks() > 3; }));
    channel.PauseVideo();
    channel.ResumeVideo();
    std::vector<WireMessage> messages = ReadFrames(4);
    std::vector<std::uint32_t> types;
    for (const WireMessage& m : messages) {
        types.push_back(m.type);
        ASSERT_TRUE(m.type == msg::kVideoFormat || m.type == msg::kVideoFrame) << std::hex << m.type;
        if (m.type == msg::kVideoFormat) {
            EXPECT_EQ(m.payload, FormatPayload(176, 144));
        }
    }
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0], msg::kVideoFormat);
    EXPECT_EQ(std::count(types.begin(), types.end(), msg::kVideoFormat), 2);
}

// The width and height a VP8 key frame announces (its first bytes), or
// 0 x 0 for a frame that is not a key frame.
std::pair<int, int> KeyFrameSize(const std::string& frame) {
    if (frame.size() < 10 || (frame[0] & 1) != 0) return {0, 0};
    const auto* b = reinterpret_cast<const unsigned char*>(frame.data());
    return {(b[6] | b[7] << 8) & 0x3FFF, (b[8] | b[9] << 8) & 0x3FFF};
}

// The user changes the picture size while the send queue is full (a slow
// line, the camera closed and reopened many times): the format message of
// the new size still reaches the peer, ahead of every frame of that size.
TEST_F(VideoChannelTest, TheNewSizeIsAnnouncedAheadOfItsFramesEvenWhenTheQueueIsFull) {
    ConnectToReader(2095);  // three format messages leave per tick
    // Each cycle queues one; a slowed machine (a sanitizer, a busy CI) needs
    // many more cycles than the queue's capacity to outrun the line.
    int cycles = 0;
    for (; cycles < 4000 && channel.QueuedChunks() < FrameQueue::kCapacity; ++cycles) {
        channel.PauseVideo();
        channel.ResumeVideo();
    }
    ASSERT_EQ(channel.QueuedChunks(), FrameQueue::kCapacity);
    channel.PauseVideo();
    camera.Resize(352, 288);
    channel.SetBudget(125895);  // drain quickly from here on
    channel.ResumeVideo();

    std::pair<int, int> announced{176, 144};
    int framesOfTheNewSize = 0;
    WireMessage message;
    // What the cycles sent (one message each, more if a frame slipped in)
    // comes first.
    for (int read = 0; read < 2 * cycles + 400 && framesOfTheNewSize < 3 && reader.Read(message, 10000); ++read) {
        if (message.type == msg::kVideoFormat) {
            announced = {int(GetLe32(reinterpret_cast<const unsigned char*>(message.payload.data()) + 4)),
                         int(GetLe32(reinterpret_cast<const unsigned char*>(message.payload.data()) + 8))};
            continue;
        }
        std::pair<int, int> size = KeyFrameSize(message.payload);
        if (size.first != 0) {
            EXPECT_EQ(size, announced) << "key frame of stamp " << message.stamp;
        }
        if (announced.first == 352) ++framesOfTheNewSize;
    }
    EXPECT_EQ(framesOfTheNewSize, 3);
}

// At the slowest line, the largest picture and the finest quality no frame
// fits: each is coded again coarser until it leaves within the ticks a
// frame may take or the quality is the coarsest, starting with a key frame;
// even the coarsest frames of the largest picture leave within 2 s.
TEST_F(VideoChannelTest, AtTheSlowestLineEveryFrameIsCodedCoarserUntilItLeavesInTime) {
    SettingsStore::WriteNumber(settings::kUserInfo, "VideoQuality", 10);
    camera.Resize(352, 288);
    ConnectToReader(2095);
    const std::int32_t chunk = pacing::ChunkSize(2095);
    std::vector<WireMessage> messages = ReadFrames(3, 10000);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].payload, FormatPayload(352, 288));
    EXPECT_EQ(KeyFrameSize(messages[1].payload), std::make_pair(352, 288));
    for (std::size_t i = 1; i < messages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(messages[i].stamp, std::uint32_t(i - 1));  // none was dropped
        EXPECT_LE(pacing::FrameTicks(std::int32_t(messages[i].payload.size()), chunk), 2000 / pacing::kTickMs);
    }
}

// The line slows down mid-stream (the peer's bandwidth message) and the
// frames coded for the faster one are too long for it. Where the stream's
// last key frame was coded finer than the coarser quality, a key frame
// coded again may be shorter: the frame is coded again, and that coding
// must be a key frame, for the peer never got the one it would build on.
// Where it was coded no finer, a key frame would be no shorter: a late
// delta shorter than it goes as it is (the frames after it are coarser).
struct SlowerLineRow {
    const char* what;
    int videoQuality;
    int width, height;
    std::int32_t slowBudget;
    bool codedAgain;
};

void PrintTo(const SlowerLineRow& row, std::ostream* out) { *out << row.what; }

class SlowerLineMidStream : public VideoChannelTest, public ::testing::WithParamInterface<SlowerLineRow> {};

TEST_P(SlowerLineMidStream, AFrameTooLongIsCodedAgainAsAKeyFrameOnlyWhereThatCanBeShorter) {
    const SlowerLineRow& row = GetParam();
    SettingsStore::WriteNumber(settings::kUserInfo, "VideoQuality", row.videoQuality);
    camera.Resize(row.width, row.height);
    ConnectToReader(40000);
    std::size_t keyLength = 0;  // of the stream's last key frame
    auto read = [&](int count) {
        std::vector<WireMessage> frames;
        for (WireMessage& m : ReadFrames(count)) {
            if (m.type != msg::kVideoFrame) continue;
            if (KeyFrameSize(m.payload).first != 0) keyLength = m.payload.size();
            frames.push_back(std::move(m));
        }
        return frames;
    };
    ASSERT_EQ(read(3).size(), 3u);
    // A stream starts below its budget until the line shows it carries it:
    // frames coded once it has.
    for (int frames = 0; channel.FrameBudget() < 40000 || frames < 3; ++frames) ASSERT_EQ(read(1).size(), 1u);
    const std::size_t keyBefore = keyLength;
    channel.SetBudget(row.slowBudget);
    // What was queued or being coded at the faster budget drains first (at
    // most the frame being sent, one waiting and one in the coder); the
    // next frame is too long for the slow line.
    const std::vector<WireMessage> after = read(9);
    ASSERT_EQ(after.size(), 9u);
    const std::int32_t chunk = pacing::ChunkSize(row.slowBudget);
    std::printf("key frame before %zu bytes; after the slower line:", keyBefore);
    for (const WireMessage& m : after)
        std::printf(" %zu%s", m.payload.size(), KeyFrameSize(m.payload).first ? "k" : "");
    std::printf("\n");
    if (row.codedAgain) {
        auto key = std::find_if(after.begin(), after.begin() + 4,
                                [](const WireMessage& m) { return KeyFrameSize(m.payload).first != 0; });
        ASSERT_NE(key, after.begin() + 4);
        EXPECT_NE(key->stamp, 0u);
        EXPECT_EQ(KeyFrameSize(key->payload), std::make_pair(row.width, row.height));
        // Even at the coarsest quality a key frame of the largest picture
        // needs more than a frame may take at the slowest line, but leaves
        // within 2 s.
        EXPECT_LE(pacing::FrameTicks(std::int32_t(key->payload.size()), chunk), 2000 / pacing::kTickMs);
        return;
    }
    int late = 0;
    for (auto m = after.begin() + 3; m != after.end(); ++m) {
        EXPECT_EQ(KeyFrameSize(m->payload).first, 0) << "frame " << m->stamp;
        EXPECT_LT(m->payload.size(), keyBefore) << "frame " << m->stamp;
        if (!pacing::SendsInTime(std::int32_t(m->payload.size()), chunk)) ++late;
    }
    EXPECT_GT(late, 0);  // the slower line made some delta late
}

INSTANTIATE_TEST_SUITE_P(Rows, SlowerLineMidStream,
                         ::testing::Values(SlowerLineRow{"key frame finer than the coarser coding", 3, 176, 144, 600,
                                                         true},
                                           SlowerLineRow{"key frame no finer", 10, 352, 288, 1500, false}),
                         [](const ::testing::TestParamInfo<SlowerLineRow>& info) {
                             return info.param.codedAgain ? "KeyFrameFiner" : "KeyFrameNoFiner";
                         });

// The bytes of the video connection as they arrive (the kernel's time of
// arrival), counted per second: at the slowest line no second carries more
// than the budget, headers included, and most seconds carry nearly all of it.
TEST_F(VideoChannelTest, AtTheSlowestLineNoSecondCarriesMoreThanTheBudget) {
    const std::int32_t budget = 2095;  // InternetSpeed 0
    ConnectToReader(budget);
    const int on = 1;
    ASSERT_EQ(setsockopt(reader.Descriptor(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on), 0);
    constexpr long kSeconds = 6;
    std::vector<long> perSecond(kSeconds, 0);
    long firstMs = -1;
    for (QElapsedTimer timer; !timer.isValid() || timer.elapsed() < (kSeconds + 2) * 1000;) {
        if (!timer.isValid()) timer.start();
        pollfd readable{reader.Descriptor(), POLLIN, 0};
        if (poll(&readable, 1, 200) <= 0) continue;
        // One byte at a time, so each byte gets the arrival time of its own segment.
        unsigned char byte;
        double arrivedMs = 0;
        ASSERT_EQ(testing_support::ReceiveStamped(reader.Descriptor(), &byte, 1, arrivedMs), 1);
        const long ms = long(arrivedMs);
        if (firstMs < 0) firstMs = ms + 1000;  // from a second into the stream
        if (ms < firstMs) continue;
        if (ms >= firstMs + kSeconds * 1000) break;
        ++perSecond[std::size_t((ms - firstMs) / 1000)];
    }
    long total = 0;
    for (long second = 0; second < kSeconds; ++second) {
        EXPECT_LE(perSecond[std::size_t(second)], budget) << "second " << second;
        total += perSecond[std::size_t(second)];
    }
    std::printf("%.1f%% of the budget over %ld s\n", 100.0 * double(total) / double(kSeconds * budget), kSeconds);
    EXPECT_GE(double(total), 0.8 * double(kSeconds * budget));
}

TEST_F(VideoChannelTest, DisconnectStopsEverythingAndDiscardsTheQueue) {
    ConnectToReader(2095);
    ASSERT_TRUE(PumpUntil([&] { return channel.QueuedChunks() > 5; }));
    channel.DisconnectVideo();
    EXPECT_EQ(channel.IsActive(), 0);
    EXPECT_EQ(channel.QueuedChunks(), 0);
    EXPECT_EQ(camera.preview.load(), 1);
    PumpUntil([&] { return window.Notices().size() == 2; });
    EXPECT_EQ(window.Notices(), (std::vector<WParam>{wm::kOwnMediaStarted, wm::kOwnMediaStopped}));
    EXPECT_TRUE(reader.WaitClosed());
}

// The peer closes the video connection (or it breaks): the channel
// connects again, the status shows own video not sent in between, and the
// new connection carries the format and then a key frame first.
TEST_F(VideoChannelTest, AConnectionThePeerClosedIsReplacedByOneThatStartsWithFormatAndKeyFrame) {
    ConnectToReader(20000);
    ASSERT_GE(ReadFrames(2).size(), 3u);
    reader.Close();
    ASSERT_TRUE(reader.Accept(8000)) << "no new connection";
    WireMessage format;
    ASSERT_TRUE(reader.Read(format));
    EXPECT_EQ(format.type, msg::kVideoFormat);
    EXPECT_EQ(format.payload, FormatPayload(176, 144));
    std::vector<WireMessage> frames = ReadFrames(2);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0].type, msg::kVideoFrame);
    EXPECT_EQ(frames[0].stamp, 0u);
    EXPECT_EQ(KeyFrameSize(frames[0].payload), std::make_pair(176, 144));
    ASSERT_TRUE(PumpUntil([&] { return window.Notices().size() >= 3; }));
    EXPECT_EQ(window.Notices(),
              (std::vector<WParam>{wm::kOwnMediaStarted, wm::kOwnMediaStopped, wm::kOwnMediaStarted}));
    EXPECT_EQ(channel.IsActive(), 1);
}

// A peer that announces a budget no frame can be sent at: nothing more is
// grabbed or coded, the status shows own video not sent, and a budget that
// allows frames again starts them with a key frame.
TEST_F(VideoChannelTest, ABudgetNoFrameCanBeSentAtCodesNothingUntilItRises) {
    struct Row {
        const char* what;
        std::int32_t budget;
        int grabsAtMost;  // the grab of the start, and for a small budget its codings
    };
    const Row rows[] = {{"zero", 0, 1}, {"below zero", -1980, 1}, {"10 bytes/s", 10, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        channel.DisconnectVideo();
        PumpFor(100);  // the last row's notice of its end
        window.messages.clear();
        camera.grabs.store(0);
        WirePeer peer;
        ASSERT_TRUE(peer.Listen(kPeerAddress, port::kVideo));
        channel.SetBudget(row.budget);
        channel.ConnectVideo(kPeerAddress, port::kVideo);
        ASSERT_TRUE(peer.Accept());
        ASSERT_TRUE(PumpUntil([&] { return window.Notices().size() >= 2; }));
        PumpFor(1000);
        EXPECT_LE(camera.grabs.load(), row.grabsAtMost);
        EXPECT_EQ(window.Notices(), (std::vector<WParam>{wm::kOwnMediaStarted, wm::kOwnMediaStopped}));

        channel.SetBudget(20000);
        WireMessage message;
        std::vector<WireMessage> frames;
        while (frames.empty() && peer.Read(message, 5000)) {
            if (message.type == msg::kVideoFrame) frames.push_back(message);
        }
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(KeyFrameSize(frames[0].payload), std::make_pair(176, 144));
        EXPECT_EQ(window.Notices().back(), WParam(wm::kOwnMediaStarted));
    }
}

class VideoChannelPeerTest : public VideoChannelTest {
  protected:
    void ListenAndLetThePeerIn() {
        channel.SetPeerAddress(kPeerAddress);
        channel.ListenVideo(port::kVideo);
        WirePeer stranger;
        ASSERT_TRUE(stranger.Connect(kStrangerAddress, kOwnAddress, port::kVideo));
        EXPECT_TRUE(stranger.WaitClosed());
        ASSERT_TRUE(sender.Connect(kPeerAddress, kOwnAddress, port::kVideo));
        ASSERT_TRUE(PumpUntil([&] { return window.Codes(wm::kVideoSocket).size() == 1; }));
    }
    WirePeer sender;
};

TEST_F(VideoChannelPeerTest, FormatMessagesStartAndRestartThePeerStreamAndBadSizesAreIgnored) {
    ListenAndLetThePeerIn();
    ASSERT_TRUE(sender.Send(msg::kVideoFrame, "before any format"));
    ASSERT_TRUE(sender.Send(msg::kVideoFormat, FormatPayload(176, 144)));
    ASSERT_TRUE(PumpUntil([&] { return window.Notices().size() == 1; }));
    EXPECT_EQ(peerWindow.framesReceived.load(), 0);  // the early frame was dropped
    EXPECT_EQ(peerWindow.shows.load(), 1);

    const std::string badSizes[] = {FormatPayload(0, 144), FormatPayload(176, 0), FormatPayload(353, 288),
                                    FormatPayload(352, 289), FormatPayload(0xFFFFFFF0u, 144)};
    for (const std::string& bad : badSizes) ASSERT_TRUE(sender.Send(msg::kVideoFormat, bad));
    ASSERT_TRUE(sender.Send(msg::kVideoFormat, FormatPayload(352, 288)));
    ASSERT_TRUE(PumpUntil([&] { return window.Notices().size() == 3; }));
    EXPECT_EQ(window.Notices(), (std::vector<WParam>{wm::kPeerMediaShown, wm::kPeerMediaHidden, wm::kPeerMediaShown}));
    EXPECT_EQ(peerWindow.starts.load(), 2);
    EXPECT_EQ(peerWindow.stream.PictureWidth(), 352);
    EXPECT_EQ(peerWindow.stream.PictureHeight(), 288);

    ASSERT_TRUE(sender.Send(msg::kVideoFrame, "garbage the decoder refuses"));
    ASSERT_TRUE(PumpUntil([&] { return peerWindow.framesReceived.load() == 1; }));
    channel.StopListening();
    PumpUntil([&] { return window.Notices().size() == 4; });
    EXPECT_EQ(window.Notices().back(), WParam(wm::kPeerMediaHidden));
    EXPECT_EQ(peerWindow.stops.load(), 2);
    EXPECT_TRUE(sender.WaitClosed());
}

}  // namespace
