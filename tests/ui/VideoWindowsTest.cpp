// The two video windows: geometry at both picture sizes, the local window's
// pin, close request and keys, the peer window's picture view.
#include <gtest/gtest.h>

#include <QDialog>
#include <QWidget>
#include <cstdlib>
#include <vector>

#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"
#include "tests/fakes/TestSupport.h"
#include "ui/LocalVideoWindow.h"
#include "ui/PeerVideoWindow.h"
#include "video/VideoCodec.h"
#include "video/capture/CaptureWindow.h"
#include "video/testpattern/TestPatternPicture.h"

namespace {

using testing_support::PressKey;
using testing_support::PumpUntil;
using testing_support::RecordingTarget;
using testing_support::TempConfigHome;

const int kDialogKeys[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape};

class LocalVideoWindowTest : public ::testing::Test {
  protected:
    void Open(int width, int height) {
        SettingsStore::WritePictureSize(width, height);
        SettingsStore::WriteText(settings::kUserInfo, "CAPTUREDRIVER", "Test pattern");
        owner.setGeometry(600, 200, 100, 300);
        owner.show();
        ASSERT_EQ(window.Create(&owner, &main), 1);
        ASSERT_EQ(window.OpenCapture(), 1);
        window.Send(wm::kCaptureLayout, 0, 0);
    }
    TempConfigHome config;
    QWidget owner;
    RecordingTarget main;
    LocalVideoWindow window;
};

TEST_F(LocalVideoWindowTest, LaysItselfOutForBothPictureSizes) {
    struct Case {
        int w, h;
        QSize window;
        QPoint close;
    };
    const Case cases[] = {{176, 144, {196, 184}, {172, 4}}, {352, 288, {372, 328}, {348, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        TempConfigHome caseConfig;
        LocalVideoWindow local;
        SettingsStore::WritePictureSize(c.w, c.h);
        SettingsStore::WriteText(settings::kUserInfo, "CAPTUREDRIVER", "Test pattern");
        ASSERT_EQ(local.Create(&owner, &main), 1);
        ASSERT_EQ(local.OpenCapture(), 1);
        EXPECT_TRUE(local.isVisible());
        EXPECT_EQ(local.CaptureReady(), 1);
        // The size negotiation posts the layout request itself.
        ASSERT_TRUE(PumpUntil([&] { return local.size() == c.window; }));
        EXPECT_EQ(local.PictureWidth(), c.w);
        EXPECT_EQ(local.PictureHeight(), c.h);
        EXPECT_EQ(local.Frame().geometry(), QRect(5, 25, c.w + 10, c.h + 10));
        QWidget* preview = local.Capture()->GetHwnd();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->parentWidget(), &local.Frame());
        EXPECT_EQ(preview->geometry(), QRect(5, 5, c.w, c.h));
        EXPECT_FALSE(preview->mask().contains(QPoint(0, 0)));
        EXPECT_TRUE(preview->mask().contains(QPoint(c.w / 2, c.h / 2)));
        EXPECT_EQ(local.CloseButton().pos(), c.close);
        EXPECT_EQ(local.CloseButton().size(), QSize(16, 15));
        EXPECT_EQ(local.PinButton().pos(), QPoint(6, 4));
        EXPECT_EQ(local.PinButton().size(), QSize(22, 16));
    }
}

TEST_F(LocalVideoWindowTest, GrabsTestPatternFramesWhileOpenOnly) {
    Open(176, 144);
    BlockHandle first = window.GrabFrame(1);
    ASSERT_NE(first, 0u);
    DibBuffer frame(window.GrabFrame(1));
    std::uint16_t a = 0;
    ASSERT_EQ(TestPatternPicture::ReadCounter(*frame.Header(), frame.Pixels(), a), 1);
    DibBuffer same(window.GrabFrame(0));  // no new grab
    std::uint16_t b = 0;
    ASSERT_EQ(TestPatternPicture::ReadCounter(*same.Header(), same.Pixels(), b), 1);
    EXPECT_EQ(a, b);
    frame.Detach();
    same.Detach();
    window.CloseCapture();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.CaptureReady(), 0);
    EXPECT_EQ(window.GrabFrame(1), 0u);
    window.SetPreview(1);  // closed: nothing
    EXPECT_EQ(window.Capture(), nullptr);
}

TEST_F(LocalVideoWindowTest, PinMovesItBesideTheMainWindowOnce) {
    Open(176, 144);
    window.move(10, 10);
    window.OnMessage(wm::kCommand, LocalVideoWindow::kPinButton, 0);
    EXPECT_EQ(window.Pinned(), 1);
    QRect main = owner.frameGeometry();
    EXPECT_EQ(window.pos(), QPoint(main.x() + main.width() + 1, main.y()));
    window.move(50, 60);
    window.OnMessage(wm::kCommand, LocalVideoWindow::kPinButton, 0);
    EXPECT_EQ(window.Pinned(), 0);
    EXPECT_EQ(window.pos(), QPoint(50, 60));
}

TEST_F(LocalVideoWindowTest, CloseRequestsGoToTheMainWindowAndNeverCloseIt) {
    Open(176, 144);
    window.OnMessage(wm::kCommand, LocalVideoWindow::kCloseButton, 0);
    EXPECT_FALSE(window.close());
    ASSERT_TRUE(main.Drain());
    EXPECT_EQ(main.Codes(wm::kCommand), (std::vector<WParam>{cmd::kToggleLocalVideo, cmd::kToggleLocalVideo}));
    EXPECT_TRUE(window.isVisible());
    window.CloseCapture();
    main.messages.clear();
    window.show();
    EXPECT_FALSE(window.close());  // without a camera nobody is asked
    ASSERT_TRUE(main.Drain());
    EXPECT_TRUE(main.messages.empty());
}

TEST_F(LocalVideoWindowTest, ReturnAndEscapeEndAtTheWindowAndChangeNothing) {
    Open(176, 144);
    QWidget* preview = window.Capture()->GetHwnd();
    for (int key : kDialogKeys) {
        // The window takes them itself, also when they are pressed on its
        // picture, so they reach nothing behind it.
        EXPECT_TRUE(PressKey(&window, key)) << key;
        EXPECT_TRUE(PressKey(preview, key)) << key;
    }
    EXPECT_FALSE(PressKey(&window, Qt::Key_A)) << "other keys go on as usual";
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.CaptureReady(), 1);
    EXPECT_TRUE(main.Drain());
    EXPECT_TRUE(main.messages.empty());
}

TEST(LocalVideoWindowLayout, WithoutCameraUsesTheRequestedSize) {
    QWidget owner;  // destroyed last: it holds the window
    RecordingTarget main;
    LocalVideoWindow window;
    window.Create(&owner, &main);
    window.OnMessage(wm::kCaptureLayout, 0, 0);  // requested 0 x 0 before any opening
    EXPECT_EQ(window.size(), QSize(20, 40));
    EXPECT_EQ(window.PictureWidth(), 0);
}

class PeerVideoWindowTest : public ::testing::Test {
  protected:
    // Before the window's stream loads the module.
    static void SetUpTestSuite() { setenv("KOVANY_CODEC_MODULE", KXVC_MODULE, 1); }
    PeerVideoWindowTest() {
        parent.resize(400, 400);
        parent.show();
        window.Create(&parent);
    }
    QColor ViewPixel(QPoint at) { return window.View().grab().toImage().pixelColor(at); }

    QWidget parent;
    PeerVideoWindow window;
};

TEST_F(PeerVideoWindowTest, StartsAtTheInitialPictureSizeWithThePlaceholder) {
    EXPECT_EQ(window.size(), QSize(186, 154));
    EXPECT_EQ(window.OuterWidth(), 186);
    EXPECT_EQ(window.OuterHeight(), 154);
    EXPECT_EQ(window.View().geometry(), QRect(5, 5, 176, 144));
    EXPECT_EQ(window.View().ControlId(), 100);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(window.mask().contains(QPoint(93, 2)));
    // The placeholder 1:1: a pixel of the view is the bitmap's pixel.
    const DibBuffer& placeholder = window.View().Placeholder();
    ASSERT_FALSE(placeholder.IsEmpty());
    const unsigned char* p = placeholder.Pixels() + (144 - 1 - 72) * DibStride(176, 24) + 88 * 3;
    EXPECT_EQ(ViewPixel({88, 72}), QColor(p[2], p[1], p[0]));
}

TEST_F(PeerVideoWindowTest, FollowsTheStreamSizeAndKeepsItAfterTheStream) {
    StreamFormat format{1, 352, 288, MakeFourcc('K', 'X', 'V', 'C')};
    ASSERT_EQ(window.StartStream(format), 1);
    EXPECT_EQ(window.size(), QSize(362, 298));
    EXPECT_EQ(window.OuterWidth(), 362);
    EXPECT_EQ(window.PictureWidth(), 352);
    EXPECT_EQ(window.PictureHeight(), 288);
    EXPECT_EQ(window.View().geometry(), QRect(5, 5, 352, 288));
    window.StopStream();
    EXPECT_EQ(window.size(), QSize(362, 298));
    EXPECT_FALSE(window.View().HoldsFrame());
    // The placeholder stretched to twice its size: view pixel (2x, 2y) is
    // bitmap pixel (x, y).
    const DibBuffer& placeholder = window.View().Placeholder();
    const unsigned char* p = placeholder.Pixels() + (144 - 1 - 70) * DibStride(176, 24) + 90 * 3;
    EXPECT_EQ(ViewPixel({180, 140}), QColor(p[2], p[1], p[0]));
}

TEST_F(PeerVideoWindowTest, ViewPaintsTheFrameItHoldsUnscaled) {
    DibBuffer frame;
    ASSERT_EQ(frame.Create(24, 176, 144), 1);
    TestPatternPicture::Draw(321, 176, 144, frame.Pixels(), int(DibStride(176, 24)));
    window.View().ShowFrame(frame.Handle());
    EXPECT_TRUE(window.View().HoldsFrame());
    QImage shown = window.View().grab().toImage().convertToFormat(QImage::Format_RGB888);
    std::vector<unsigned char> bottomUp(std::size_t(DibStride(176, 24)) * 144);
    for (int y = 0; y < 144; ++y) {
        const uchar* line = shown.constScanLine(y);
        for (int x = 0; x < 176; ++x) {
            unsigned char* out = bottomUp.data() + (143 - y) * DibStride(176, 24) + x * 3;
            out[0] = line[x * 3 + 2];
            out[1] = line[x * 3 + 1];
            out[2] = line[x * 3];
        }
    }
    std::uint16_t counter = 0;
    ASSERT_EQ(TestPatternPicture::ReadCounter(*frame.Header(), bottomUp.data(), counter), 1);
    EXPECT_EQ(counter, 321);
    window.View().ShowFrame(0);
    EXPECT_FALSE(window.View().HoldsFrame());
    EXPECT_EQ(blockstore::LockCount(frame.Handle()), 1);  // only ours is left
    frame.Free();
}

// The user hides the peer window (its menu item, minimising the main
// window): its stream stops showing what it decodes until it is shown again.
TEST_F(PeerVideoWindowTest, AHiddenWindowShowsNoFrameUntilItIsShownAgain) {
    VideoCodec encoder;
    DibBuffer picture;
    ASSERT_EQ(picture.Create(24, 176, 144), 1);
    std::vector<std::vector<unsigned char>> frames;
    for (std::uint16_t n = 0; n < 2; ++n) {
        TestPatternPicture::Draw(n, 176, 144, picture.Pixels(), int(DibStride(176, 24)));
        if (n == 0) {
            ASSERT_EQ(encoder.BeginCompress(picture), 1);
        }
        DibBuffer compressed(encoder.Compress(picture, n == 0));
        ASSERT_FALSE(compressed.IsEmpty());
        frames.emplace_back(compressed.Pixels(), compressed.Pixels() + compressed.Header()->biSizeImage);
    }
    encoder.EndCompress();
    picture.Free();
    ASSERT_EQ(window.StartStream(StreamFormat{1, 176, 144, MakeFourcc('K', 'X', 'V', 'C')}), 1);

    window.hide();
    window.ReceiveFrame(frames[0].data(), std::uint32_t(frames[0].size()));
    EXPECT_FALSE(window.View().HoldsFrame());
    window.show();
    window.ReceiveFrame(frames[1].data(), std::uint32_t(frames[1].size()));
    EXPECT_TRUE(window.View().HoldsFrame());
    window.StopStream();
}

TEST(PeerVideoWindowInADialog, ReturnAndEscapeNeverEndTheDialogItSitsIn) {
    setenv("KOVANY_CODEC_MODULE", KXVC_MODULE, 1);
    // The peer window is a child of the main window, a dialog: a key it let
    // through would reach the dialog, and Escape would close it.
    QDialog dialog;
    dialog.resize(400, 400);
    dialog.show();
    PeerVideoWindow window;
    window.Create(&dialog);
    int finished = 0;
    QObject::connect(&dialog, &QDialog::finished, [&] { ++finished; });
    for (int key : kDialogKeys) {
        EXPECT_TRUE(PressKey(&window, key)) << key;
        EXPECT_TRUE(PressKey(&window.View(), key)) << key;
    }
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(186, 154));
}

}  // namespace
