// The own video's pacing at each of the five line speeds, all five at once
// over loopback: the real channel, codec module and test pattern (176 x 144
// or 352 x 288, VideoQuality 7) send to a reader that counts what arrives and
// decodes every frame. Prints, per line speed, the bytes per second against
// the budget (whole run and the busiest second of arrival), the frames per
// second against the ceiling of one per tick (20), and the delay from
// capture to decoded picture, read from the capture time the test pattern
// carries (median and largest).
//
// Usage: video_channel_bench [seconds per run, default 10] [width height, default 176 144]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "call/BandwidthRecord.h"
#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"
#include "tests/fakes/FakeVideoWindows.h"
#include "tests/fakes/TestSupport.h"
#include "video/DibBuffer.h"
#include "video/DriverMessages.h"
#include "video/VideoChannel.h"
#include "video/VideoCodec.h"
#include "video/VideoPacing.h"
#include "video/testpattern/TestPatternPicture.h"
#include "wire/PacketHeader.h"

namespace {

const char* const kSenderAddress = "127.0.0.80";

// Listens on address:6110, accepts one connection and records the arrival
// time of every byte run and of every frame message, on its own thread.
class CountingReader {
  public:
    CountingReader(std::string address, int width, int height) : address_(std::move(address)) {
        compressed_.Create(24, width, height);
        compressed_.Header()->biCompression = kFourccKxvc;
        decoder_.BeginDecompress(compressed_);
    }
    ~CountingReader() {
        stop_.store(1);
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
        decoder_.EndDecompress();
        compressed_.Free();
    }
    bool Listen() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port::kVideo);
        ::inet_pton(AF_INET, address_.c_str(), &local.sin_addr);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::listen(listener_, 1) != 0) {
            return false;
        }
        thread_ = std::thread([this] { Run(); });
        return true;
    }
    void StartCounting() { counting_.store(1); }
    // Bytes, chunks-worth and frames counted since StartCounting, and the
    // most bytes in any one second.
    struct Figures {
        double seconds = 0;
        long bytes = 0;
        long frames = 0;
        long busiestSecondBytes = 0;
        std::vector<int> delaysMs;  // capture to decoded picture, per frame
    };
    Figures Stop() {
        stop_.store(1);
        if (thread_.joinable()) thread_.join();
        return figures_;
    }
    const std::string& Address() const { return address_; }

  private:
    void Run() {
        pollfd p{listener_, POLLIN, 0};
        while (!stop_.load() && ::poll(&p, 1, 50) <= 0) {
        }
        if (stop_.load()) return;
        int connection = ::accept(listener_, nullptr, nullptr);
        // Bytes are counted at the kernel's arrival time, not at this
        // thread's reading, which a busy machine delays.
        int on = 1;
        ::setsockopt(connection, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        std::vector<unsigned char> buffer(1 << 16);
        unsigned char header[kPacketHeaderSize];
        std::size_t headerHave = 0;
        std::uint64_t payloadLeft = 0;
        std::uint32_t payloadHave = 0;
        bool isFrame = false;
        QElapsedTimer clock;
        double originMs = 0;                            // real-time clock when counting began
        std::vector<std::pair<qint64, long>> arrivals;  // ms since counting began, bytes
        while (!stop_.load()) {
            pollfd c{connection, POLLIN, 0};
            if (::poll(&c, 1, 20) <= 0) continue;
            double arrivedMs = 0;
            long got = testing_support::ReceiveStamped(connection, buffer.data(), buffer.size(), arrivedMs);
            if (got <= 0) break;
            const bool counting = counting_.load();
            if (counting && !clock.isValid()) {
                clock.start();
                originMs = arrivedMs;
            }
            if (counting) arrivals.emplace_back(qint64(arrivedMs - originMs), got);
            // Follows the message framing to count frame messages.
            for (long i = 0; i < got;) {
                if (payloadLeft > 0) {
                    long take = long(std::min<std::uint64_t>(payloadLeft, std::uint64_t(got - i)));
                    if (isFrame && payloadHave + std::uint64_t(take) <= std::uint64_t(compressed_.PixelCapacity())) {
                        std::memcpy(compressed_.Pixels() + payloadHave, buffer.data() + i, std::size_t(take));
                    }
                    payloadHave += std::uint32_t(take);
                    payloadLeft -= std::uint64_t(take);
                    i += take;
                    if (payloadLeft == 0 && isFrame) FrameArrived(payloadHave, counting);
                    continue;
                }
                header[headerHave++] = buffer[std::size_t(i++)];
                if (headerHave == kPacketHeaderSize) {
                    PacketHeader h = PacketHeader::Decode(header);
                    headerHave = 0;
                    payloadLeft = h.length;
                    payloadHave = 0;
                    isFrame = h.type == msg::kVideoFrame;
                    if (counting && isFrame) ++figures_.frames;
                    if (isFrame && payloadLeft == 0) FrameArrived(0, counting);
                }
            }
        }
        ::close(connection);
        if (!clock.isValid()) return;
        figures_.seconds = double(clock.elapsed()) / 1000.0;
        for (std::size_t i = 0; i < arrivals.size(); ++i) {
            figures_.bytes += arrivals[i].second;
            long window = 0;
            for (std::size_t j = i; j < arrivals.size() && arrivals[j].first < arrivals[i].first + 1000; ++j) {
                window += arrivals[j].second;
            }
            figures_.busiestSecondBytes = std::max(figures_.busiestSecondBytes, window);
        }
    }

    // Decodes every frame (the peer's decoder needs them all) and, while
    // counting, notes how long ago the picture was captured.
    void FrameArrived(std::uint32_t length, bool counting) {
        if (std::int64_t(length) > compressed_.PixelCapacity()) return;
        compressed_.Header()->biSizeImage = length;
        DibBuffer decoded(decoder_.Decompress(compressed_));
        std::uint16_t counter = 0, clockMs = 0;
        if (!counting || decoded.IsEmpty() ||
            !TestPatternPicture::ReadCode(*decoded.Header(), decoded.Pixels(), counter, clockMs)) {
            return;
        }
        figures_.delaysMs.push_back(TestPatternPicture::ClockSpan(clockMs, TestPatternPicture::ClockNow()));
    }

    std::string address_;
    int listener_ = -1;
    VideoCodec decoder_;    // reader thread after the constructor
    DibBuffer compressed_;  // reader thread: the frame being received
    std::thread thread_;
    std::atomic<int> stop_{0};
    std::atomic<int> counting_{0};
    Figures figures_;  // reader thread until Stop joins it
};

struct Line {
    int index;
    std::int32_t budget;
    std::unique_ptr<VideoChannel> channel;
    std::unique_ptr<testing_support::RecordingTarget> window;
    std::unique_ptr<testing_support::FakeLocalVideo> camera;
    std::unique_ptr<CountingReader> reader;
};

}  // namespace

int Percentile(std::vector<int> values, double share) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(share * double(values.size())))];
}

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int width = argc > 3 ? std::atoi(argv[2]) : 176;
    const int height = argc > 3 ? std::atoi(argv[3]) : 144;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing_support::UseCodecModule();
    testing_support::TempConfigHome home;
    SettingsStore::WriteText(settings::kNetworkInfo, "LocalAddress", kSenderAddress);
    SettingsStore::WriteNumber(settings::kUserInfo, "VideoQuality", 7);

    std::vector<Line> lines;
    for (int index = 0; index < SettingsStore::kLineSpeedCount; ++index) {
        BandwidthRecord record;
        record.SetLineSpeed(SettingsStore::LineSpeedAt(index));
        Line line{index,
                  record.videoBudget,
                  std::make_unique<VideoChannel>(),
                  std::make_unique<testing_support::RecordingTarget>(),
                  std::make_unique<testing_support::FakeLocalVideo>(width, height),
                  std::make_unique<CountingReader>("127.0.0." + std::to_string(81 + index), width, height)};
        line.camera->stampClock.store(1);
        VideoChannel* channel = line.channel.get();
        line.window->onMessage = [channel](const testing_support::RecordedMessage& m) {
            if (m.message == wm::kVideoSocket) channel->OnSocketEvent(m.wParam, m.lParam);
        };
        channel->SetNotify(line.window.get(), wm::kVideoSocket);
        channel->SetVideoWindows(line.camera.get(), nullptr);
        channel->SetBudget(line.budget);
        if (!line.reader->Listen()) {
            std::fprintf(stderr, "cannot listen on %s:%u\n", line.reader->Address().c_str(), port::kVideo);
            return 1;
        }
        channel->ConnectVideo(line.reader->Address(), port::kVideo);
        lines.push_back(std::move(line));
    }
    // Two seconds to settle (first key frame, queue filled), then count.
    testing_support::PumpFor(2000);
    for (Line& line : lines) line.reader->StartCounting();
    testing_support::PumpFor(seconds * 1000);

    std::printf("video channel pacing, %d x %d test pattern, VideoQuality 7, %d s per line speed (all at once)\n",
                width, height, seconds);
    std::printf("%5s %8s %8s %6s %10s %8s %12s %7s %7s %12s %10s\n", "speed", "bit/s", "budget", "chunk", "bytes/s",
                "/budget", "busiest 1 s", "fps", "/20", "delay med", "delay max");
    for (Line& line : lines) {
        CountingReader::Figures f = line.reader->Stop();
        line.channel->DisconnectVideo();
        const double rate = f.seconds > 0 ? double(f.bytes) / f.seconds : 0;
        const double fps = f.seconds > 0 ? double(f.frames) / f.seconds : 0;
        std::printf("%5d %8d %8d %6d %10.0f %8.3f %12.3f %7.2f %7.3f %9d ms %7d ms\n", line.index,
                    SettingsStore::LineSpeedAt(line.index), line.budget, pacing::ChunkSize(line.budget), rate,
                    rate / line.budget, double(f.busiestSecondBytes) / line.budget, fps, fps / pacing::kChunksPerSecond,
                    Percentile(f.delaysMs, 0.5), Percentile(f.delaysMs, 1.0));
    }
    return 0;
}
