// Video between two real copies of the phone over 127.0.0.2 and 127.0.0.3,
// each with the "Test pattern" camera at 176 x 144: each side shows the
// other's pictures (read back through the peer snapshot command and
// compared with the test pattern frame they carry), and the bytes each
// sender puts on the wire stay within the call's video budget.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include "tests/e2e/LoopbackCapture.h"
#include "tests/e2e/PhoneProcess.h"
#include "tests/fakes/CameraTestCard.h"
#include "tests/fakes/PictureQuality.h"
#include "video/BitmapInfo.h"
#include "video/capture/CaptureDriver.h"
#include "video/testpattern/TestPatternPicture.h"

// Test names show the picture size (gtest looks the printer up beside the type).
void PrintTo(const FrameSize& size, std::ostream* out) { *out << size.width << " x " << size.height; }

namespace {

using e2e::PhoneProcess;

constexpr int kVideoPort = 6110;

PhoneProcess::Options VideoSideAt(const std::string& address, int internetSpeed, const std::string& commandLine = {}) {
    PhoneProcess::Options options = PhoneProcess::At(address, commandLine);
    options.settings["NETWORKINFO/InternetSpeed"] = std::to_string(internetSpeed);
    options.settings["USERINFO/UseVideo"] = "0";
    options.settings["USERINFO/VideoQuality"] = "7";
    options.settings["USERINFO/CAPTUREDRIVER"] = "Test pattern";
    options.settings["USERINFO/ImageWidth"] = "176";
    options.settings["USERINFO/ImageHeight"] = "144";
    return options;
}

// Each copy films with an ordinary USB camera (640 x 480 and up, YUYV) in
// front of the real libv4l2, at the picture size given.
void WithUsbCamera(PhoneProcess::Options& options, int width, int height) {
    options.environment["LD_PRELOAD"] = KOVANY_USB_CAMERA_PATH;
    options.settings["USERINFO/CAPTUREDRIVER"] = "USB Camera";
    options.settings["USERINFO/ImageWidth"] = std::to_string(width);
    options.settings["USERINFO/ImageHeight"] = std::to_string(height);
}

// A call between the two copies, video flowing both ways.
class VideoCall : public ::testing::Test {
  protected:
    // usbCamera: the picture size both copies make from a USB camera; empty
    // for the test pattern at 176 x 144.
    void Dial(int internetSpeed, FrameSize usbCamera = {}) {
        PhoneProcess::Options calleeSide = VideoSideAt("127.0.0.3", internetSpeed, "FD");
        PhoneProcess::Options callerSide = VideoSideAt("127.0.0.2", internetSpeed, "FD,127.0.0.3");
        FrameSize picture{176, 144};
        if (usbCamera.width > 0) {
            picture = usbCamera;
            for (PhoneProcess::Options* side : {&calleeSide, &callerSide}) {
                WithUsbCamera(*side, picture.width, picture.height);
            }
        }
        ASSERT_TRUE(callee.Start(calleeSide));
        ASSERT_TRUE(callee.WaitForTrace("control listening")) << callee.Trace();
        ASSERT_TRUE(caller.Start(callerSide));
        const std::string sending =
            "video sending " + std::to_string(picture.width) + "x" + std::to_string(picture.height);
        for (PhoneProcess* side : {&caller, &callee}) {
            ASSERT_TRUE(side->WaitForTrace(sending, 15000)) << side->Trace();
            ASSERT_TRUE(side->WaitForTrace("video first peer frame decoded", 15000)) << side->Trace();
            EXPECT_EQ(side->CountInTrace("refused"), 0) << side->Trace();
        }
    }
    void HangUp() {
        caller.Signal(SIGTERM);
        EXPECT_TRUE(caller.WaitForExit()) << caller.Trace();
        EXPECT_TRUE(callee.WaitForExit()) << callee.Trace();  // it answered in auto mode
    }
    PhoneProcess callee, caller;
};

// Asks a copy for a snapshot of its peer picture and returns the file's bytes.
QByteArray Snapshot(PhoneProcess& side) {
    QDir folder(QString::fromStdString(side.ConfigHome()));
    for (const QString& old : folder.entryList({"*.bmp"})) folder.remove(old);
    if (!side.Command("1017") || !side.WaitForTrace("snapshot ")) return {};
    QStringList files = folder.entryList({"*.bmp"});
    if (files.size() != 1) return {};
    QFile file(folder.filePath(files[0]));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(VideoCall, EachCopyShowsThePeersTestPatternAtThirtyDecibelsOrMore) {
    Dial(4);
    std::this_thread::sleep_for(std::chrono::seconds(2));  // past the first key frame
    for (PhoneProcess* side : {&caller, &callee}) {
        QByteArray file = Snapshot(*side);
        ASSERT_EQ(file.size(), 76086) << side->Trace();
        BitmapInfoHeader header;
        std::memcpy(&header, file.constData() + 14, sizeof header);
        EXPECT_EQ(header.biWidth, 176);
        EXPECT_EQ(header.biHeight, 144);
        EXPECT_EQ(header.biBitCount, 24);
        const auto* shown = reinterpret_cast<const unsigned char*>(file.constData() + 54);
        std::uint16_t counter = 0, clockMs = 0;
        ASSERT_EQ(TestPatternPicture::ReadCode(header, shown, counter, clockMs), 1);
        std::vector<unsigned char> sent(176 * 144 * 3);
        TestPatternPicture::Draw(counter, 176, 144, sent.data(), 176 * 3, clockMs);
        double psnr = testing_support::LumaPsnr(sent.data(), shown, 176 * 144);
        std::printf("peer picture of frame %u: luma PSNR %.1f dB\n", counter, psnr);
        EXPECT_GE(psnr, 30.0);
    }
    HangUp();
}

class UsbCameraCall : public VideoCall, public ::testing::WithParamInterface<FrameSize> {};

TEST_P(UsbCameraCall, EachCopyShowsThePeersCameraCutAndScaledToThePictureSize) {
    const FrameSize picture = GetParam();
    Dial(4, picture);
    std::this_thread::sleep_for(std::chrono::seconds(2));  // past the first key frame
    for (PhoneProcess* side : {&caller, &callee}) {
        QByteArray file = Snapshot(*side);
        const long stride = DibStride(picture.width, 24);
        ASSERT_EQ(file.size(), 54 + stride * picture.height) << side->Trace();
        BitmapInfoHeader header;
        std::memcpy(&header, file.constData() + 14, sizeof header);
        EXPECT_EQ(header.biWidth, picture.width);
        EXPECT_EQ(header.biHeight, picture.height);
        // The coder blurs colours a little beyond the cells' edges.
        cameracard::Comparison shown =
            cameracard::ComparePicture(reinterpret_cast<const unsigned char*>(file.constData() + 54), stride,
                                       picture.width, picture.height, 640, 480, 40);
        std::printf("peer picture %dx%d: %d of %d points off the camera's card\n", picture.width, picture.height,
                    shown.differing, shown.compared);
        EXPECT_GT(shown.compared, picture.width * picture.height / 3);
        EXPECT_LE(shown.differing, shown.compared / 100);
    }
    HangUp();
}

INSTANTIATE_TEST_SUITE_P(PictureSizes, UsbCameraCall, ::testing::Values(FrameSize{176, 144}, FrameSize{352, 288}),
                         [](const ::testing::TestParamInfo<FrameSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(VideoCall, ThirtySecondsAtTheSlowestLineUseMostOfTheBudgetAndNeverMore) {
    // Video payload bytes on the wire, per sender, per second of arrival.
    e2e::LoopbackCapture capture([](const e2e::CapturedPacket& p) {
        return e2e::BetweenPhones(p) && p.protocol == IPPROTO_TCP && p.destinationPort == kVideoPort && p.payload > 0;
    });
    if (!capture.Works()) GTEST_SKIP() << "no packet socket here";
    Dial(0);
    const long start =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    std::this_thread::sleep_for(std::chrono::seconds(31));
    auto packets = capture.Packets();
    HangUp();

    const int budget = 2095;                    // InternetSpeed 0: (33600 - 1000) / 8 - 1980
    std::map<int, std::map<long, long>> bytes;  // sender port -> second -> bytes
    for (const auto& p : packets) {
        if (p.timeMs < start || p.timeMs >= start + 30000) continue;
        long second = (p.timeMs - start) / 1000;
        bytes[p.sourcePort][second] += static_cast<long>(p.payload);
    }
    ASSERT_EQ(bytes.size(), 2u);  // both directions
    for (auto& [port, perSecond] : bytes) {
        long total = 0, busiest = 0;
        for (auto& [second, count] : perSecond) {
            total += count;
            busiest = std::max(busiest, count);
            EXPECT_LE(count, budget) << "second " << second;
        }
        double used = total / 30.0 / budget;
        std::printf("sender port %d: %.1f%% of the budget over 30 s, busiest second %ld bytes of %d\n", port,
                    100 * used, busiest, budget);
        EXPECT_GE(used, 0.8);
    }
}

}  // namespace
