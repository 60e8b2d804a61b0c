// The own video's pacing at each of the five line speeds, all five at once
// over loopback: the real channel, codec module and test pattern (176 x 144,
// VideoQuality 7) send to a reader that counts what arrives. Prints, per line
// speed, the bytes per second against the budget (whole run and the busiest
// second), the chunks per second against the design ceiling of 20, and the
// frames per second achieved.
//
// Usage: video_channel_bench [seconds per run, default 10]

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
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "call/BandwidthRecord.h"
#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"
#include "tests/fakes/FakeVideoWindows.h"
#include "tests/fakes/TestSupport.h"
#include "video/VideoChannel.h"
#include "video/VideoPacing.h"
#include "wire/PacketHeader.h"

namespace {

const char* const kSenderAddress = "127.0.0.80";

// Listens on address:6110, accepts one connection and records the arrival
// time of every byte run and of every frame message, on its own thread.
class CountingReader {
  public:
    explicit CountingReader(std::string address) : address_(std::move(address)) {}
    ~CountingReader() {
        stop_.store(1);
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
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
        std::vector<unsigned char> buffer(1 << 16);
        unsigned char header[kPacketHeaderSize];
        std::size_t headerHave = 0;
        std::uint64_t payloadLeft = 0;
        QElapsedTimer clock;
        std::vector<std::pair<qint64, long>> arrivals;  // ms since counting began, bytes
        while (!stop_.load()) {
            pollfd c{connection, POLLIN, 0};
            if (::poll(&c, 1, 20) <= 0) continue;
            long got = ::recv(connection, buffer.data(), buffer.size(), 0);
            if (got <= 0) break;
            const bool counting = counting_.load();
            if (counting && !clock.isValid()) clock.start();
            if (counting) arrivals.emplace_back(clock.elapsed(), got);
            // Follows the message framing to count frame messages.
            for (long i = 0; i < got;) {
                if (payloadLeft > 0) {
                    long take = long(std::min<std::uint64_t>(payloadLeft, std::uint64_t(got - i)));
                    payloadLeft -= std::uint64_t(take);
                    i += take;
                    continue;
                }
                header[headerHave++] = buffer[std::size_t(i++)];
                if (headerHave == kPacketHeaderSize) {
                    PacketHeader h = PacketHeader::Decode(header);
                    headerHave = 0;
                    payloadLeft = h.length;
                    if (counting && h.type == msg::kVideoFrame) ++figures_.frames;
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

    std::string address_;
    int listener_ = -1;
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

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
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
                  std::make_unique<testing_support::FakeLocalVideo>(176, 144),
                  std::make_unique<CountingReader>("127.0.0." + std::to_string(81 + index))};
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

    std::printf("video channel pacing, 176 x 144 test pattern, VideoQuality 7, %d s per line speed (all at once)\n",
                seconds);
    std::printf("%5s %8s %8s %6s %10s %7s %12s %9s %8s %7s\n", "speed", "bit/s", "budget", "chunk", "bytes/s",
                "of bud.", "busiest 1 s", "chunks/s", "of 20", "fps");
    for (Line& line : lines) {
        CountingReader::Figures f = line.reader->Stop();
        line.channel->DisconnectVideo();
        const double rate = f.seconds > 0 ? double(f.bytes) / f.seconds : 0;
        const double fps = f.seconds > 0 ? double(f.frames) / f.seconds : 0;
        const std::int32_t chunk = pacing::ChunkSize(line.budget);
        // Each frame is its header chunk and its payload chunks; bytes / chunk
        // size rounds each frame's last chunk down, so add one per frame.
        const double chunksPerSecond = f.seconds > 0 ? (double(f.bytes) / chunk + double(f.frames)) / f.seconds : 0;
        std::printf("%5d %8d %8d %6d %10.0f %6.1f%% %11.1f%% %9.1f %7.1f%% %7.2f\n", line.index,
                    SettingsStore::LineSpeedAt(line.index), line.budget, chunk, rate, 100.0 * rate / line.budget,
                    100.0 * double(f.busiestSecondBytes) / line.budget, chunksPerSecond,
                    100.0 * chunksPerSecond / pacing::kChunksPerSecond, fps);
    }
    return 0;
}
