// The capture window over a driver: opening by description, formats, the
// frame block, grabs from another thread and the property dialogs.
#include <gtest/gtest.h>

#include <QWidget>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/fakes/FakeCamera.h"
#include "tests/fakes/TestSupport.h"
#include "video/DibBuffer.h"
#include "video/capture/CaptureDriverCatalog.h"
#include "video/capture/CapturePreview.h"
#include "video/capture/CapturePropertyDialogs.h"
#include "video/capture/CaptureWindow.h"
#include "video/testpattern/TestPatternDriver.h"
#include "video/testpattern/TestPatternPicture.h"
#include "video/testpattern/TestPatternProvider.h"

namespace {

class ChoosingDialogs : public CapturePropertyDialogs {
  public:
    int Show(const CaptureProperties& properties, FrameSize& chosen) override {
        shown.push_back(properties);
        if (!accept) return 0;
        chosen = answer;
        return 1;
    }
    std::vector<CaptureProperties> shown;
    int accept = 1;
    FrameSize answer{352, 288};
};

class CaptureWindowTest : public ::testing::Test {
  protected:
    CaptureWindowTest() {
        catalog.Add(std::make_shared<FakeCameraProvider>(std::vector<std::string>{"Fake camera"}, state));
        catalog.Add(std::make_shared<TestPatternProvider>());
    }
    std::shared_ptr<FakeCameraState> state = std::make_shared<FakeCameraState>();
    CaptureDriverCatalog catalog;
    ChoosingDialogs dialogs;
    QWidget parent;
};

TEST(CaptureDriverList, CamerasThenTestPatternAtMostTen) {
    auto state = std::make_shared<FakeCameraState>();
    CaptureDriverCatalog catalog;
    std::vector<std::string> cameras;
    for (int i = 0; i < 12; ++i) cameras.push_back("Camera " + std::to_string(i));
    catalog.Add(std::make_shared<FakeCameraProvider>(std::vector<std::string>{"USB Camera"}, state));
    catalog.Add(std::make_shared<TestPatternProvider>());
    EXPECT_EQ(catalog.Descriptions(), (std::vector<std::string>{"USB Camera", "Test pattern"}));
    std::string name;
    EXPECT_EQ(catalog.GetDriverDescription(1, name), 1);
    EXPECT_EQ(name, "Test pattern");
    EXPECT_EQ(catalog.GetDriverDescription(2, name), 0);
    EXPECT_EQ(catalog.GetDriverDescription(-1, name), 0);

    CaptureDriverCatalog crowded;
    crowded.Add(std::make_shared<FakeCameraProvider>(cameras, state));
    crowded.Add(std::make_shared<TestPatternProvider>());
    std::vector<std::string> listed = crowded.Descriptions();
    ASSERT_EQ(listed.size(), 10u);
    EXPECT_EQ(listed.back(), "Camera 9");
}

TEST(CaptureDriverList, TheSystemListEndsWithTheTestPattern) {
    std::vector<std::string> listed = CaptureDriverCatalog::System().Descriptions();
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.back(), "Test pattern");
}

TEST(CaptureDriverList, OnlyAnEmptyNameOpensTheFirstListed) {
    auto state = std::make_shared<FakeCameraState>();
    auto cameras = std::make_shared<FakeCameraProvider>(std::vector<std::string>{"First", "Second"}, state);
    CaptureDriverCatalog catalog;
    catalog.Add(cameras);
    catalog.Add(std::make_shared<TestPatternProvider>());
    struct Case {
        const char* name;
        const char* opened;  // the camera asked to open; null: nothing opens
    };
    const Case cases[] = {
        {"", "First"},  // never chosen: a real camera before the test pattern
        {"Second", "Second"},
        {"Gone camera", nullptr},  // chosen and unplugged: never another camera
        {"first", nullptr},        // names match exactly
    };
    for (const Case& c : cases) {
        cameras->lastOpened.clear();
        std::unique_ptr<CaptureDriver> driver = catalog.Open(c.name);
        EXPECT_EQ(driver != nullptr, c.opened != nullptr) << c.name;
        EXPECT_EQ(cameras->lastOpened, c.opened ? c.opened : "") << c.name;
    }
    auto pattern = catalog.Open("Test pattern");
    ASSERT_NE(pattern, nullptr);
    EXPECT_NE(dynamic_cast<TestPatternDriver*>(pattern.get()), nullptr);
    // A listed camera that fails to open is a failure, not a fallback.
    state->openFails = 1;
    EXPECT_EQ(catalog.Open("Second"), nullptr);
    EXPECT_EQ(catalog.Open(""), nullptr);

    CaptureDriverCatalog patternOnly;
    patternOnly.Add(std::make_shared<TestPatternProvider>());
    EXPECT_NE(dynamic_cast<TestPatternDriver*>(patternOnly.Open("").get()), nullptr) << "no camera: the pattern";
}

TEST_F(CaptureWindowTest, AllocDeviceCreatesThePreviewAndAFrameOfTheFormat) {
    CaptureWindow capture(catalog, &dialogs);
    ASSERT_EQ(capture.AllocDevice(&parent, QRect(0, 0, 176, 144), "Test pattern"), 1);
    ASSERT_NE(capture.GetHwnd(), nullptr);
    EXPECT_EQ(capture.GetHwnd()->parentWidget(), &parent);
    EXPECT_EQ(capture.GetHwnd()->geometry(), QRect(0, 0, 176, 144));
    DibBuffer frame(capture.GetFrame());
    ASSERT_FALSE(frame.IsEmpty());
    EXPECT_EQ(frame.Header()->biWidth, 176);
    EXPECT_EQ(frame.Header()->biHeight, 144);
    EXPECT_EQ(frame.Header()->biBitCount, 24);
    EXPECT_GE(blockstore::Size(capture.GetFrame()), sizeof(BitmapInfoHeader) + 176 * 144 * 3);
}

TEST_F(CaptureWindowTest, FormatChangesReplaceTheFrameBlock) {
    CaptureWindow capture(catalog, &dialogs);
    ASSERT_EQ(capture.AllocDevice(&parent, QRect(0, 0, 176, 144), "Test pattern"), 1);
    BitmapInfoHeader asked{};
    asked.biWidth = 352;
    asked.biHeight = 288;
    capture.SetFormat(&asked);
    BitmapInfoHeader format{};
    ASSERT_EQ(capture.GetFormat(&format), 1);
    EXPECT_EQ(format.biWidth, 352);
    capture.UpdateFrame(1);
    DibBuffer frame(capture.GetFrame());
    ASSERT_FALSE(frame.IsEmpty());
    EXPECT_EQ(frame.Header()->biWidth, 352);
    EXPECT_EQ(frame.Header()->biHeight, 288);
    std::uint16_t counter = 99;
    EXPECT_EQ(TestPatternPicture::ReadCounter(*frame.Header(), frame.Pixels(), counter), 1);
    EXPECT_EQ(counter, 0);
}

TEST_F(CaptureWindowTest, FreeDeviceReleasesEverything) {
    std::size_t before = blockstore::LiveBlocks();
    {
        CaptureWindow capture(catalog, &dialogs);
        ASSERT_EQ(capture.AllocDevice(&parent, QRect(0, 0, 176, 144), "Fake camera"), 1);
        EXPECT_EQ(parent.findChildren<QWidget*>().size(), 1);
        capture.FreeDevice();
        EXPECT_EQ(capture.GetFrame(), 0u);
        EXPECT_EQ(capture.GetHwnd(), nullptr);
        EXPECT_EQ(capture.CheckFormat(), 0);
        capture.UpdateFrame(1);  // closed: nothing happens
        EXPECT_TRUE(parent.findChildren<QWidget*>().isEmpty());
    }
    EXPECT_EQ(blockstore::LiveBlocks(), before);
    state->openFails = 1;
    CaptureWindow failing(catalog, &dialogs);
    EXPECT_EQ(failing.AllocDevice(&parent, QRect(0, 0, 176, 144), "Fake camera"), 0);
    EXPECT_EQ(failing.GetHwnd(), nullptr);
}

TEST_F(CaptureWindowTest, GrabsFromAnotherThreadLandInTheFrame) {
    CaptureWindow capture(catalog, &dialogs);
    ASSERT_EQ(capture.AllocDevice(&parent, QRect(0, 0, 176, 144), "Fake camera"), 1);
    std::thread grabber([&] {
        for (int i = 0; i < 5; ++i) capture.UpdateFrame(1);
    });
    grabber.join();
    EXPECT_EQ(state->captures.load(), 5);
    DibBuffer frame(capture.GetFrame());
    EXPECT_EQ(frame.Pixels()[0], 5);
    capture.UpdateFrame(0);  // 0 grabs nothing
    EXPECT_EQ(state->captures.load(), 5);
}

TEST_F(CaptureWindowTest, OnlyAWorkerWaitsForTheCameraAndNeverLongerThanItsStopAllows) {
    CaptureWindow capture(catalog, &dialogs);
    ASSERT_EQ(capture.AllocDevice(&parent, QRect(0, 0, 176, 144), "Fake camera"), 1);
    // The UI thread: the preview's grabs and the measured grab of the preview period.
    for (int i = 0; i < 3; ++i) capture.UpdateFrame(1);
    {
        std::lock_guard<std::mutex> guard(state->waitsLock);
        EXPECT_TRUE(state->waits.empty()) << "the UI thread waited for the camera";
    }
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) capture.UpdateFrame(1);
    });
    const std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(state->captures.load(), 6);
    std::lock_guard<std::mutex> guard(state->waitsLock);
    ASSERT_EQ(state->waits.size(), 3u);
    for (const FakeCameraState::Wait& wait : state->waits) {
        EXPECT_EQ(wait.thread, workerId);
        // Every worker sees its stop within 100 ms.
        EXPECT_GT(wait.timeoutMs, 0);
        EXPECT_LE(wait.timeoutMs, 100);
    }
}

TEST_F(CaptureWindowTest, AWorkerWaitingForTheCameraLeavesTheUiThreadFree) {
    CaptureWindow capture(catalog, &dialogs);
    ASSERT_EQ(capture.AllocDevice(&parent, QRect(0, 0, 176, 144), "Fake camera"), 1);
    std::mutex lock;
    std::condition_variable changed;
    bool workerWaiting = false, uiDone = false, uiDoneWhileWaiting = false;
    state->onWait = [&] {
        std::unique_lock<std::mutex> guard(lock);
        workerWaiting = true;
        changed.notify_all();
        // The camera stalls until the UI thread has grabbed and painted (a
        // bound keeps a fault from hanging the test).
        uiDoneWhileWaiting = changed.wait_for(guard, std::chrono::seconds(5), [&] { return uiDone; });
    };
    std::thread worker([&] { capture.UpdateFrame(1); });
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(5), [&] { return workerWaiting; }));
    }
    capture.UpdateFrame(1);        // the preview's grab
    capture.GetHwnd()->repaint();  // and its painting, under the frame lock
    {
        std::lock_guard<std::mutex> guard(lock);
        uiDone = true;
    }
    changed.notify_all();
    worker.join();
    state->onWait = nullptr;
    EXPECT_TRUE(uiDoneWhileWaiting) << "the UI thread was held until the camera's wait ended";
}

// The preview asks every period and repaints only when the camera had a
// new frame for it.
TEST_F(CaptureWindowTest, ThePreviewRepaintsOnlyForANewFrame) {
    CaptureWindow capture(catalog, &dialogs);
    ASSERT_EQ(capture.AllocDevice(&parent, QRect(0, 0, 176, 144), "Fake camera"), 1);
    auto* preview = static_cast<CapturePreview*>(capture.GetHwnd());
    capture.SetPreviewMode(0, 1);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return state->captures.load() >= 3; }));
    capture.SetPreviewMode(-1, 0);
    EXPECT_EQ(preview->FramesChanged(), state->captures.load());
    state->stalled.store(1);
    const int calls = state->captureCalls.load(), shown = preview->FramesChanged();
    capture.SetPreviewMode(0, 1);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return state->captureCalls.load() >= calls + 3; }));
    EXPECT_EQ(preview->FramesChanged(), shown);
}

// The preview runs at the period asked (a measured grab), never faster than
// 30 per second, and a driver that draws on demand at its own pace.
TEST_F(CaptureWindowTest, ThePreviewRunsAtTheAskedPeriodOrTheDriversOwnPace) {
    const struct {
        const char* driver;
        int asked;
        int interval;
    } rows[] = {
        {"Fake camera", 0, CaptureWindow::kMinPreviewPeriod},
        {"Fake camera", 50, 50},
        {"Test pattern", 0, TestPatternDriver::kPreviewPeriodMs},  // 15 frames per second
        {"Test pattern", 1, 66},
        {"Test pattern", 120, 120},
    };
    for (const auto& row : rows) {
        CaptureWindow capture(catalog, &dialogs);
        ASSERT_EQ(capture.AllocDevice(&parent, QRect(0, 0, 176, 144), row.driver), 1);
        EXPECT_EQ(capture.PreviewInterval(), 0);
        capture.SetPreviewMode(row.asked, 1);
        EXPECT_EQ(capture.PreviewPeriod(), row.asked) << row.driver;
        EXPECT_EQ(capture.PreviewInterval(), row.interval) << row.driver << " asked " << row.asked;
        capture.SetPreviewMode(-1, 0);
        EXPECT_EQ(capture.PreviewInterval(), 0);
    }
}

// While a worker grabs more often than the preview's period, every frame the
// preview shows is the worker's: the preview's timer does not make the test
// pattern draw a second stream of frames. Once the worker stops, the preview
// grabs on its own again.
TEST_F(CaptureWindowTest, APreviewBesideAGrabbingWorkerShowsTheWorkersFramesOnly) {
    CaptureWindow capture(catalog, &dialogs);
    ASSERT_EQ(capture.AllocDevice(&parent, QRect(0, 0, 176, 144), "Test pattern"), 1);
    auto* preview = static_cast<CapturePreview*>(capture.GetHwnd());
    // A period far above the worker's, so that even a worker slowed down
    // (under a sanitizer, on a busy machine: 200 ms was seen) grabs within
    // every period.
    capture.SetPreviewMode(400, 1);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return preview->FramesChanged() >= 2; }));
    const int before = preview->FramesChanged();
    std::atomic<int> grabs{0};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop.load()) {
            capture.UpdateFrame(1);
            grabs.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // The preview's timer only runs while the UI thread pumps: nothing
    // pumps until the worker's first frame is in.
    while (grabs.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    testing_support::PumpFor(1600);  // four of the preview's periods
    stop.store(true);
    worker.join();
    EXPECT_GE(grabs.load(), 10);
    EXPECT_EQ(preview->FramesChanged() - before, grabs.load());
    const int afterWorker = preview->FramesChanged();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return preview->FramesChanged() >= afterWorker + 2; }));
    capture.SetPreviewMode(-1, 0);
}

TEST_F(CaptureWindowTest, PropertyDialogOffersTheDriversSizesAndAppliesTheChoice) {
    state->sizes = {{176, 144}, {352, 288}};
    state->sourceDialog = 1;
    CaptureWindow capture(catalog, &dialogs);
    ASSERT_EQ(capture.AllocDevice(&parent, QRect(0, 0, 176, 144), "Fake camera"), 1);
    EXPECT_EQ(capture.HasProperty(1), 1);
    EXPECT_EQ(capture.HasProperty(2), 0);
    capture.ShowPropertyDlg(1);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, 1);
    EXPECT_EQ(dialogs.shown[0].current, (FrameSize{176, 144}));
    EXPECT_EQ(dialogs.shown[0].sizes, state->sizes);
    BitmapInfoHeader format{};
    capture.GetFormat(&format);
    EXPECT_EQ(format.biWidth, 352);
    DibBuffer frame(capture.GetFrame());
    EXPECT_EQ(frame.Header()->biWidth, 352);

    dialogs.accept = 0;  // cancelled: the format stays
    dialogs.answer = {176, 144};
    capture.ShowPropertyDlg(0);
    capture.GetFormat(&format);
    EXPECT_EQ(format.biWidth, 352);
}

}  // namespace
