// Opening the camera: format search, size negotiation with its prompts
// (answered here), and the failures the user is told about.
#include <gtest/gtest.h>

#include <QWidget>
#include <deque>

#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"
#include "tests/fakes/FakeCamera.h"
#include "tests/fakes/TestSupport.h"
#include "ui/LocalVideoWindow.h"
#include "video/capture/CaptureDriverCatalog.h"
#include "video/capture/CapturePropertyDialogs.h"
#include "video/capture/CaptureWindow.h"

namespace {

using testing_support::PumpUntil;
using testing_support::RecordingTarget;
using testing_support::TempConfigHome;

const char* const kTooLarge = "화상의 크기가 너무 큽니다. 조정하시겠습니까?";
const char* const kAdjust = "화상 크기를 조정해 주십시요. 조정하시겠읍니까?";
const char* const kUnusable = "캡쳐 장치를 사용할 수 없읍니다..";
const char* const kNotFound = "캡처 장치를 찾을 수 없습니다.";

// Property dialogs that answer with the next size of a list (or leave the
// size as it is when the list is empty).
class ScriptedDialogs : public CapturePropertyDialogs {
  public:
    int Show(const CaptureProperties& properties, FrameSize& chosen) override {
        kinds.push_back(properties.kind);
        if (choices.empty()) return 0;
        chosen = choices.front();
        choices.pop_front();
        return 1;
    }
    std::deque<FrameSize> choices;
    std::vector<int> kinds;
};

class CaptureNegotiationTest : public ::testing::Test {
  protected:
    CaptureNegotiationTest() {
        catalog.Add(std::make_shared<FakeCameraProvider>(std::vector<std::string>{"Fake camera"}, camera));
        window.Create(&owner, &main);
        window.UseCaptureDrivers(&catalog, &dialogs);
        SetMessageBoxAnswerer([this](const MessageBoxRequest& box) {
            boxes.push_back(box.caption + " " + box.text);
            icons.push_back(box.icon);
            if (box.buttons == MessageButtons::Ok) return MessageAnswer::Ok;
            MessageAnswer answer = answers.empty() ? MessageAnswer::No : answers.front();
            if (!answers.empty()) answers.pop_front();
            return answer;
        });
    }
    ~CaptureNegotiationTest() override {
        window.CloseCapture();
        SetMessageBoxAnswerer({});
    }
    void Settings(int width, int height) { SettingsStore::WritePictureSize(width, height); }

    TempConfigHome config;
    std::shared_ptr<FakeCameraState> camera = std::make_shared<FakeCameraState>();
    CaptureDriverCatalog catalog;
    ScriptedDialogs dialogs;
    QWidget owner;
    RecordingTarget main;
    LocalVideoWindow window;
    std::deque<MessageAnswer> answers;
    std::vector<std::string> boxes;
    std::vector<MessageIcon> icons;
};

std::string Box(const char* caption, const char* text) { return std::string(caption) + " " + text; }

TEST_F(CaptureNegotiationTest, MatchingSizeOpensWithoutPromptAndLaysOut) {
    Settings(176, 144);
    ASSERT_EQ(window.OpenCapture(), 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(window.CaptureReady(), 1);
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(PumpUntil([&] { return window.size() == QSize(196, 184); }));
    EXPECT_EQ(window.PictureWidth(), 176);
}

TEST_F(CaptureNegotiationTest, OtherSizeAcceptedAfterOneAdjustPrompt) {
    Settings(352, 288);
    camera->size = {320, 240};
    camera->sizes = {{320, 240}};
    answers = {MessageAnswer::Yes};
    ASSERT_EQ(window.OpenCapture(), 1);
    EXPECT_EQ(boxes, (std::vector<std::string>{Box("에러.", kAdjust)}));
    EXPECT_EQ(dialogs.kinds, (std::vector<int>{0}));
    EXPECT_EQ(window.RequestedWidth(), 320);
    EXPECT_EQ(window.RequestedHeight(), 240);
    ASSERT_TRUE(PumpUntil([&] { return window.size() == QSize(340, 280); }));
}

TEST_F(CaptureNegotiationTest, TooLargeRepeatsUntilTheDialogFixesIt) {
    Settings(176, 144);
    camera->size = {640, 480};
    camera->sizes = {{640, 480}, {320, 240}};
    answers = {MessageAnswer::Yes, MessageAnswer::Yes};
    dialogs.choices = {{640, 480}, {320, 240}};
    ASSERT_EQ(window.OpenCapture(), 1);
    EXPECT_EQ(boxes, (std::vector<std::string>{Box("에러", kTooLarge), Box("에러", kTooLarge)}));
    // Once the user has adjusted the camera, any size within the limit is taken.
    EXPECT_EQ(window.RequestedWidth(), 320);
    EXPECT_EQ(window.RequestedHeight(), 240);
}

TEST_F(CaptureNegotiationTest, RefusedSizeReleasesTheCamera) {
    struct Case {
        FrameSize device;
        const char* question;
        const char* caption;
    };
    const Case cases[] = {{{640, 480}, kTooLarge, "에러"}, {{320, 240}, kAdjust, "에러."}};
    for (const Case& c : cases) {
        boxes.clear();
        icons.clear();
        Settings(176, 144);
        camera->size = c.device;
        camera->sizes = {c.device};
        answers = {MessageAnswer::No};
        EXPECT_EQ(window.OpenCapture(), 0);
        EXPECT_EQ(boxes, (std::vector<std::string>{Box(c.caption, c.question), Box("에러!", kUnusable)}));
        // The question carries no icon; the failure is an error.
        EXPECT_EQ(icons, (std::vector<MessageIcon>{MessageIcon::None, MessageIcon::Error})) << c.question;
        EXPECT_EQ(window.CaptureReady(), 0);
        EXPECT_EQ(window.Capture(), nullptr);
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_F(CaptureNegotiationTest, DialogKindFollowsWhatTheDriverHas) {
    struct Case {
        int source, display, kind;
    };
    const Case cases[] = {{1, 1, 1}, {0, 1, 2}, {0, 0, 0}};
    for (const Case& c : cases) {
        dialogs.kinds.clear();
        Settings(176, 144);
        camera->size = {320, 240};
        camera->sizes = {{320, 240}};
        camera->sourceDialog = c.source;
        camera->displayDialog = c.display;
        answers = {MessageAnswer::Yes};
        ASSERT_EQ(window.OpenCapture(), 1);
        EXPECT_EQ(dialogs.kinds, (std::vector<int>{c.kind}));
        window.CloseCapture();
    }
}

TEST_F(CaptureNegotiationTest, FormatSearchStopsAtTheReportedCompression) {
    struct Case {
        std::uint16_t bits;
        std::uint32_t compression;
        std::vector<std::uint32_t> tried;
    };
    const std::uint32_t i420 = MakeFourcc('I', '4', '2', '0');
    const std::uint32_t yv12 = MakeFourcc('Y', 'V', '1', '2');
    const std::uint32_t yvu9 = MakeFourcc('Y', 'V', 'U', '9');
    const Case cases[] = {
        {24, kBiRgb, {kBiRgb}},
        {16, kBiRgb, {kBiRgb}},
        {16, yv12, {kBiRgb, kBiRgb, i420, yv12}},
        {16, MakeFourcc('M', 'J', 'P', 'G'), {kBiRgb, kBiRgb, i420, yv12, yvu9}},
    };
    Settings(176, 144);
    for (const Case& c : cases) {
        camera->formatsAsked.clear();
        camera->bitCount = c.bits;
        camera->compression = c.compression;
        ASSERT_EQ(window.OpenCapture(), 1);
        std::vector<std::uint32_t> tried;
        for (const BitmapInfoHeader& f : camera->formatsAsked) {
            tried.push_back(f.biCompression);
            EXPECT_EQ(f.biWidth, 176);
            EXPECT_EQ(f.biHeight, 144);
            EXPECT_EQ(f.biSize, 40u);
        }
        EXPECT_EQ(tried, c.tried);
        if (tried.size() == 5) {
            EXPECT_EQ(camera->formatsAsked.back().biSizeImage, 9u * 176 * 144 / 8);
        }
        window.CloseCapture();
    }
}

TEST_F(CaptureNegotiationTest, DeviceThatCannotOpenOrCaptureStaysClosed) {
    Settings(176, 144);
    camera->openFails = 1;
    EXPECT_EQ(window.OpenCapture(), 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{Box("에러!", kNotFound)}));
    boxes.clear();
    camera->openFails = 0;
    camera->checkFormat = 0;  // released silently
    EXPECT_EQ(window.OpenCapture(), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(window.Capture(), nullptr);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(CaptureNegotiationTest, AChosenCameraThatIsGoneIsNotReplaced) {
    Settings(176, 144);
    SettingsStore::WriteText(settings::kUserInfo, "CAPTUREDRIVER", "Unplugged camera");
    EXPECT_EQ(window.OpenCapture(), 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{Box("에러!", kNotFound)}));
    EXPECT_EQ(icons, std::vector<MessageIcon>{MessageIcon::Error});
    EXPECT_EQ(window.CaptureReady(), 0);
    EXPECT_EQ(window.Capture(), nullptr);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(camera->captures.load(), 0);

    // Never chosen: the first listed camera opens.
    boxes.clear();
    SettingsStore::WriteText(settings::kUserInfo, "CAPTUREDRIVER", "");
    EXPECT_EQ(window.OpenCapture(), 1);
    EXPECT_TRUE(boxes.empty());
}

// The period follows the grab: a slower camera gets a longer period. A
// constant period, however long, fails the last check.
TEST_F(CaptureNegotiationTest, PreviewPeriodIsTheMeasuredGrab) {
    Settings(176, 144);
    const int captureMs[] = {40, 160};
    int periods[2] = {};
    for (int i = 0; i < 2; ++i) {
        camera->captureMs = captureMs[i];
        const int before = camera->captures.load();
        ASSERT_EQ(window.OpenCapture(), 1);
        ASSERT_NE(window.Capture(), nullptr);
        periods[i] = window.Capture()->PreviewPeriod();
        EXPECT_GE(periods[i], captureMs[i]);
        EXPECT_GT(camera->captures.load(), before);
        window.CloseCapture();
    }
    EXPECT_GE(periods[1] - periods[0], captureMs[1] - captureMs[0] - 20) << periods[0] << " then " << periods[1];
}

TEST_F(CaptureNegotiationTest, FreshSettingsAskForTheNormalSize) {
    ASSERT_EQ(window.OpenCapture(), 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(window.RequestedWidth(), 176);
    EXPECT_EQ(window.RequestedHeight(), 144);
}

}  // namespace
