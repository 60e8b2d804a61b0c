// The V4L2 camera driver on a recorded camera: the format it asks for and
// takes, the frame sizes it offers, the rows it turns bottom-up, which of the
// filled buffers a grab takes, and where a grab may wait. Against a real
// camera where the machine has one.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/fakes/CameraTestCard.h"
#include "tests/fakes/FakeV4l2Device.h"
#include "video/DibBuffer.h"
#include "video/capture/CaptureDriverCatalog.h"
#include "video/capture/CaptureWindow.h"
#include "video/v4l2/V4l2Driver.h"
#include "video/v4l2/V4l2FrameLayout.h"
#include "video/v4l2/V4l2FrameScaler.h"
#include "video/v4l2/V4l2FrameSizes.h"
#include "video/v4l2/V4l2Provider.h"

namespace {

v4l2_pix_format Pix(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerLine,
                    std::uint32_t format = V4L2_PIX_FMT_BGR24) {
    v4l2_pix_format pix{};
    pix.width = width;
    pix.height = height;
    pix.bytesperline = bytesPerLine;
    pix.pixelformat = format;
    return pix;
}

// Whether pixels (bottom-up rows of DibStride bytes) hold RecordedBgrFrame(seed).
::testing::AssertionResult HoldsFrame(const unsigned char* pixels, int width, int height, int seed) {
    const std::int64_t stride = DibStride(width, 24);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = pixels + (height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const unsigned char want[3] = {static_cast<unsigned char>(seed + x), static_cast<unsigned char>(seed + y),
                                           static_cast<unsigned char>(seed + x + y)};
            if (std::memcmp(row + 3 * x, want, 3) != 0) {
                return ::testing::AssertionFailure() << "picture pixel (" << x << ", " << y << ") differs";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(V4l2FrameLayout, TakesOnlyBlueGreenRedFramesOfASaneSize) {
    struct Case {
        const char* what;
        v4l2_pix_format format;
        bool taken;
        std::uint64_t frameBytes;
    };
    const Case cases[] = {
        {"packed rows", Pix(176, 144, 528), true, 528u * 144},
        {"padded rows", Pix(176, 144, 544), true, 544u * 143 + 528},
        {"no stride given", Pix(176, 144, 0), true, 528u * 144},
        {"a stride shorter than a row", Pix(176, 144, 100), true, 528u * 144},
        {"odd width", Pix(175, 3, 525), true, 525u * 3},
        {"huge stride", Pix(2, 2, 0xFFFFFFFFu), true, 0xFFFFFFFFull + 6},
        {"YUYV", Pix(176, 144, 352, V4L2_PIX_FMT_YUYV), false, 0},
        {"MJPEG", Pix(176, 144, 0, V4L2_PIX_FMT_MJPEG), false, 0},
        {"no width", Pix(0, 144, 0), false, 0},
        {"no height", Pix(176, 0, 528), false, 0},
        {"too wide", Pix(V4l2FrameLayout::kMaxSide + 1, 2, 0), false, 0},
        {"too high", Pix(2, 0x80000000u, 0), false, 0},
    };
    for (const Case& c : cases) {
        V4l2FrameLayout layout;
        EXPECT_EQ(V4l2FrameLayout::FromFormat(c.format, &layout), c.taken) << c.what;
        if (!c.taken) continue;
        EXPECT_EQ(layout.Width(), int(c.format.width)) << c.what;
        EXPECT_EQ(layout.Height(), int(c.format.height)) << c.what;
        EXPECT_EQ(layout.FrameBytes(), c.frameBytes) << c.what;
    }
}

TEST(V4l2FrameLayout, RequestsBlueGreenRedAtTheAskedSizeWithinBounds) {
    struct Case {
        int width, height;
        std::uint32_t askedWidth, askedHeight;
    };
    const Case cases[] = {{176, 144, 176, 144}, {0, -5, 1, 1}, {100000, 288, V4l2FrameLayout::kMaxSide, 288}};
    for (const Case& c : cases) {
        v4l2_format request = V4l2FrameLayout::Request(c.width, c.height);
        EXPECT_EQ(request.type, V4L2_BUF_TYPE_VIDEO_CAPTURE);
        EXPECT_EQ(request.fmt.pix.pixelformat, std::uint32_t(V4L2_PIX_FMT_BGR24));
        EXPECT_EQ(request.fmt.pix.width, c.askedWidth) << c.width;
        EXPECT_EQ(request.fmt.pix.height, c.askedHeight) << c.height;
    }
}

TEST(V4l2FrameLayout, TurnsRecordedRowsBottomUpWithoutTheirPadding) {
    struct Case {
        int width, height;
        std::uint32_t padding;
    };
    const Case cases[] = {{176, 144, 0}, {176, 144, 16}, {175, 5, 3}, {1, 1, 0}, {352, 288, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " + " << c.padding);
        V4l2FrameLayout layout;
        ASSERT_TRUE(V4l2FrameLayout::FromFormat(Pix(c.width, c.height, c.width * 3 + c.padding), &layout));
        std::vector<unsigned char> recorded = RecordedBgrFrame(c.width, c.height, c.padding, 7);
        std::vector<unsigned char> pixels(std::size_t(DibStride(c.width, 24) * c.height), 0x11);
        ASSERT_EQ(layout.CopyBottomUp(recorded.data(), recorded.size(), pixels.data()), 1);
        EXPECT_TRUE(HoldsFrame(pixels.data(), c.width, c.height, 7));

        // One byte short of a whole frame: nothing is written.
        std::vector<unsigned char> untouched(pixels.size(), 0x22);
        EXPECT_EQ(layout.CopyBottomUp(recorded.data(), std::size_t(layout.FrameBytes() - 1), untouched.data()), 0);
        EXPECT_EQ(untouched, std::vector<unsigned char>(pixels.size(), 0x22));
    }
}

v4l2_frmsizeenum Discrete(std::uint32_t w, std::uint32_t h) {
    v4l2_frmsizeenum answer{};
    answer.type = V4L2_FRMSIZE_TYPE_DISCRETE;
    answer.discrete = {w, h};
    return answer;
}

v4l2_frmsizeenum Range(std::uint32_t type, std::uint32_t minW, std::uint32_t maxW, std::uint32_t stepW,
                       std::uint32_t minH, std::uint32_t maxH, std::uint32_t stepH) {
    v4l2_frmsizeenum answer{};
    answer.type = type;
    answer.stepwise = {minW, maxW, stepW, minH, maxH, stepH};
    return answer;
}

TEST(V4l2FrameSizes, OffersWhatTheDeviceListsSmallestFirst) {
    struct Case {
        const char* what;
        std::vector<v4l2_frmsizeenum> answers;
        FrameSize current;
        std::vector<FrameSize> offered;
    };
    const Case cases[] = {
        {"discrete, listed largest first",
         {Discrete(640, 480), Discrete(352, 288), Discrete(176, 144)},
         {640, 480},
         {{176, 144}, {352, 288}, {640, 480}}},
        {"the current size is offered too", {Discrete(640, 480)}, {320, 240}, {{320, 240}, {640, 480}}},
        {"nothing listed", {}, {320, 240}, {{320, 240}}},
        {"continuous range",
         {Range(V4L2_FRMSIZE_TYPE_CONTINUOUS, 100, 400, 1, 100, 300, 1)},
         {176, 144},
         {{160, 120}, {176, 144}, {320, 240}, {352, 288}}},
        {"steps of 16 miss 120 lines",
         {Range(V4L2_FRMSIZE_TYPE_STEPWISE, 16, 640, 16, 16, 480, 16)},
         {176, 144},
         {{176, 144}, {320, 240}, {352, 288}, {640, 480}}},
        {"steps of 64 from 64",
         {Range(V4L2_FRMSIZE_TYPE_STEPWISE, 64, 704, 64, 48, 576, 48)},
         {640, 480},
         {{320, 240}, {640, 480}}},
    };
    for (const Case& c : cases) EXPECT_EQ(v4l2sizes::FromAnswers(c.answers, c.current), c.offered) << c.what;
}

// Holds the driver's reader in the camera's wait hook while a test films,
// so that every frame filmed waits at once, as behind a slow reader.
class ReaderGate {
  public:
    explicit ReaderGate(FakeV4l2Device& camera) {
        camera.onWait = [this] { HoldWhileClosed(); };
    }
    // Returns once the reader is held; false when it never came.
    bool Close() {
        std::unique_lock<std::mutex> guard(lock_);
        closed_ = true;
        return changed_.wait_for(guard, std::chrono::seconds(5), [this] { return held_; });
    }
    void Open() {
        std::lock_guard<std::mutex> guard(lock_);
        closed_ = false;
        changed_.notify_all();
    }

  private:
    void HoldWhileClosed() {
        std::unique_lock<std::mutex> guard(lock_);
        held_ = closed_;
        changed_.notify_all();
        changed_.wait(guard, [this] { return !closed_; });
        held_ = false;
    }
    std::mutex lock_;
    std::condition_variable changed_;
    bool closed_ = false;
    bool held_ = false;
};

class V4l2DriverTest : public ::testing::Test {
  protected:
    std::unique_ptr<V4l2Driver> Open() { return V4l2Driver::Open(std::move(owned), "/dev/video9", "Recorded camera"); }
    // A frame of the camera's current size.
    std::vector<unsigned char> Frame(int seed) const {
        return RecordedBgrFrame(camera->current.width, camera->current.height, camera->rowPadding, seed);
    }
    // Waits (bounded) until the reader has taken every buffer the camera
    // filled and handed it back.
    bool WaitTaken() const {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (camera->FilledBuffers() != 0 || camera->BuffersHeldByDriver() != 0) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::unique_ptr<FakeV4l2Device> owned = std::make_unique<FakeV4l2Device>();
    FakeV4l2Device* camera = owned.get();
};

TEST_F(V4l2DriverTest, OpensStreamingInTheDevicesSizeAndTakesTheSizeAskedFor) {
    camera->rowPadding = 12;
    std::unique_ptr<V4l2Driver> driver = Open();
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(camera->Streaming());
    EXPECT_EQ(driver->CheckFormat(), 1);
    BitmapInfoHeader format = driver->Format();
    EXPECT_EQ(format.biWidth, 640);
    EXPECT_EQ(format.biHeight, 480);
    EXPECT_EQ(format.biBitCount, 24);
    EXPECT_EQ(format.biCompression, kBiRgb);
    EXPECT_EQ(format.biSizeImage, 640u * 3 * 480);

    BitmapInfoHeader asked = Bgr24Header(176, -144);  // top-down asks the same size
    asked.biBitCount = 16;                            // libv4l2 converts: only the size counts
    ASSERT_EQ(driver->SetFormat(asked), 1);
    EXPECT_EQ(camera->FormatsAsked(), (std::vector<FrameSize>{{640, 480}, {176, 144}}));
    EXPECT_EQ(driver->Format().biWidth, 176);
    EXPECT_EQ(driver->Format().biHeight, 144);
    EXPECT_EQ(driver->Format().biBitCount, 24);
    EXPECT_TRUE(camera->Streaming());

    // A size the camera lacks and whose sizes it does not list: it films
    // in its nearest, and the driver makes the size asked for of that.
    ASSERT_EQ(driver->SetFormat(Bgr24Header(300, 250)), 1);
    EXPECT_EQ(camera->current, (FrameSize{352, 288}));
    EXPECT_EQ(driver->Format().biWidth, 300);
    EXPECT_EQ(driver->Format().biHeight, 250);
    EXPECT_EQ(driver->Details()[2], (DriverDetail{"드라이버", "fake"}));
}

TEST(V4l2FrameScaler, CutsTheCamerasFrameToThePicturesShapeAroundItsCentre) {
    struct Case {
        FrameSize camera, picture;
        V4l2FrameScaler::Crop crop;
    };
    const Case cases[] = {
        {{640, 480}, {176, 144}, {27, 0, 586, 480}},
        {{1280, 720}, {352, 288}, {200, 0, 880, 720}},
        {{1920, 1080}, {176, 144}, {300, 0, 1320, 1080}},
        {{352, 576}, {352, 288}, {0, 144, 352, 288}},  // taller than the picture: rows go
        {{352, 288}, {176, 144}, {0, 0, 352, 288}},    // the same shape: nothing goes
    };
    for (const Case& c : cases) {
        V4l2FrameLayout layout;
        ASSERT_TRUE(V4l2FrameLayout::FromFormat(Pix(c.camera.width, c.camera.height, 0), &layout));
        V4l2FrameScaler::Crop crop = V4l2FrameScaler(layout, c.picture).Cropped();
        EXPECT_EQ((std::vector<int>{crop.x, crop.y, crop.width, crop.height}),
                  (std::vector<int>{c.crop.x, c.crop.y, c.crop.width, c.crop.height}))
            << c.camera.width << " x " << c.camera.height;
    }
}

TEST(V4l2FrameSizes, FilmsInTheSmallestOfferedSizeThatCoversThePicture) {
    const std::vector<FrameSize> usb{{1920, 1080}, {640, 480}, {1280, 720}};
    struct Case {
        const char* what;
        std::vector<FrameSize> offered;
        FrameSize picture, filmed;
    };
    const Case cases[] = {
        {"small picture from a USB camera", usb, {176, 144}, {640, 480}},
        {"large picture from a USB camera", usb, {352, 288}, {640, 480}},
        {"wider than 640", usb, {800, 450}, {1280, 720}},
        {"larger than all: the largest", usb, {4000, 3000}, {1920, 1080}},
        {"the picture's own size", {{176, 144}, {640, 480}}, {176, 144}, {176, 144}},
        {"only smaller sizes: the largest", {{160, 120}, {320, 240}}, {352, 288}, {320, 240}},
        {"covering needs both sides", {{400, 200}, {360, 300}, {1000, 280}}, {352, 288}, {360, 300}},
        {"nothing listed: the picture", {}, {352, 288}, {352, 288}},
    };
    for (const Case& c : cases) EXPECT_EQ(v4l2sizes::CameraSizeFor(c.offered, c.picture), c.filmed) << c.what;
    EXPECT_EQ(v4l2sizes::Offered(usb),
              (std::vector<FrameSize>{{176, 144}, {352, 288}, {640, 480}, {1280, 720}, {1920, 1080}}));
}

TEST_F(V4l2DriverTest, ACameraOfferingOnlyLargeSizesGivesEveryPictureSizeCutAndScaled) {
    // Most USB cameras start at 640 x 480.
    camera->sizes = {{640, 480}, {1280, 720}, {1920, 1080}};
    for (const FrameSize& size : camera->sizes) camera->sizeAnswers.push_back(Discrete(size.width, size.height));
    camera->current = {1280, 720};
    camera->rowPadding = 16;
    std::unique_ptr<V4l2Driver> driver = Open();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->FrameSizes(),
              (std::vector<FrameSize>{{176, 144}, {352, 288}, {640, 480}, {1280, 720}, {1920, 1080}}));
    struct Case {
        FrameSize picture, filmed;
    };
    const Case cases[] = {
        {{176, 144}, {640, 480}}, {{352, 288}, {640, 480}}, {{640, 480}, {640, 480}}, {{800, 600}, {1280, 720}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width << " x " << c.picture.height);
        ASSERT_EQ(driver->SetFormat(Bgr24Header(c.picture.width, c.picture.height)), 1);
        EXPECT_EQ(camera->current, c.filmed);
        BitmapInfoHeader format = driver->Format();
        ASSERT_EQ(format.biWidth, c.picture.width);
        ASSERT_EQ(format.biHeight, c.picture.height);
        ASSERT_EQ(format.biSizeImage, std::uint32_t(DibStride(c.picture.width, 24) * c.picture.height));
        ASSERT_TRUE(camera->Film(cameracard::BgrFrame(c.filmed.width, c.filmed.height, camera->rowPadding)));
        ASSERT_TRUE(WaitTaken());
        std::vector<unsigned char> pixels(format.biSizeImage, 0);
        ASSERT_EQ(driver->Capture(pixels.data()), 1);
        cameracard::Comparison shown =
            cameracard::ComparePicture(pixels.data(), DibStride(c.picture.width, 24), c.picture.width,
                                       c.picture.height, c.filmed.width, c.filmed.height, 2);
        EXPECT_GT(shown.compared, c.picture.width * c.picture.height / 3);
        EXPECT_EQ(shown.differing, 0);
    }
}

TEST_F(V4l2DriverTest, ACameraThatCannotDeliverBlueGreenRedIsNotOpened) {
    camera->pixelFormat = V4L2_PIX_FMT_YUYV;
    EXPECT_EQ(Open(), nullptr);
}

TEST_F(V4l2DriverTest, AGrabTakesTheNewestWholeFrame) {
    camera->rowPadding = 8;
    ReaderGate gate(*camera);
    std::unique_ptr<V4l2Driver> driver = Open();
    ASSERT_NE(driver, nullptr);
    const int w = 640, h = 480;
    std::vector<unsigned char> pixels(driver->Format().biSizeImage, 0);
    struct Filmed {
        int seed;
        std::uint32_t flags;
        std::uint32_t bytesUsed;  // 0: all of it
    };
    struct Case {
        const char* what;
        std::vector<Filmed> filmed;  // oldest first, filmed at once
        int captured;                // the seed in the picture afterwards
        int result;
    };
    const std::uint32_t shortFrame = std::uint32_t((w * 3 + 8) * (h - 1));  // the last row missing
    const Case cases[] = {
        {"three waiting: the newest", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 3, 1},
        {"one waiting", {{4, 0, 0}}, 4, 1},
        {"none waiting: the last picture stays", {}, 4, 0},
        {"every buffer filled", {{5, 0, 0}, {6, 0, 0}, {7, 0, 0}, {8, 0, 0}}, 8, 1},
        {"the newest damaged: the one before", {{9, 0, 0}, {10, V4L2_BUF_FLAG_ERROR, 0}}, 9, 1},
        {"the newest cut short: the one before", {{11, 0, 0}, {12, 0, shortFrame}}, 11, 1},
        {"only a damaged one", {{13, V4L2_BUF_FLAG_ERROR, 0}}, 11, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(gate.Close()) << c.what;
        bool filmed = true;
        for (const Filmed& f : c.filmed) filmed = camera->Film(Frame(f.seed), f.flags, f.bytesUsed) && filmed;
        gate.Open();
        ASSERT_TRUE(filmed) << c.what;
        ASSERT_TRUE(WaitTaken()) << c.what;
        EXPECT_EQ(driver->Capture(pixels.data()), c.result) << c.what;
        EXPECT_TRUE(HoldsFrame(pixels.data(), w, h, c.captured)) << c.what;
    }
}

TEST_F(V4l2DriverTest, SeldomGrabbedTheCameraNeverRunsOutOfBuffers) {
    // A slow line grabs a frame every few hundred milliseconds: between two
    // grabs the camera films far more frames than it has buffers, and the
    // grab still gets the last one filmed.
    std::unique_ptr<V4l2Driver> driver = Open();
    ASSERT_NE(driver, nullptr);
    std::vector<unsigned char> pixels(driver->Format().biSizeImage, 0);
    for (int round = 0; round < 3; ++round) {
        const int first = 10 * round;
        for (int seed = first; seed < first + 3 * V4l2Driver::kBufferCount; ++seed) {
            ASSERT_TRUE(camera->Film(Frame(seed))) << "frame " << seed << " found no buffer";
            ASSERT_TRUE(WaitTaken());
        }
        EXPECT_EQ(driver->Capture(pixels.data()), 1);
        EXPECT_TRUE(HoldsFrame(pixels.data(), 640, 480, first + 3 * V4l2Driver::kBufferCount - 1));
    }
}

TEST_F(V4l2DriverTest, AGrabNeverWaitsAndOnlyTheReaderWaitsForTheCamera) {
    std::unique_ptr<V4l2Driver> driver = Open();
    ASSERT_NE(driver, nullptr);
    std::vector<unsigned char> pixels(driver->Format().biSizeImage, 0);
    EXPECT_EQ(driver->Capture(pixels.data()), 0);  // a stalled camera
    EXPECT_EQ(driver->WaitForFrame(5), 0);
    ASSERT_TRUE(camera->Film(Frame(1)));
    EXPECT_EQ(driver->WaitForFrame(5000), 1);  // ends when the reader has the frame
    EXPECT_EQ(driver->WaitForFrame(0), 1);     // and stays so until it is captured
    EXPECT_EQ(driver->Capture(pixels.data()), 1);
    EXPECT_EQ(driver->WaitForFrame(0), 0);

    std::vector<FakeV4l2Device::Wait> waits = camera->Waits();
    ASSERT_FALSE(waits.empty());
    for (const FakeV4l2Device::Wait& wait : waits) {
        EXPECT_NE(wait.thread, std::this_thread::get_id());
        EXPECT_EQ(wait.thread, waits.front().thread) << "one reader";
        // The reader sees its stop within 100 ms even without being woken.
        EXPECT_GT(wait.timeoutMs, 0);
        EXPECT_LE(wait.timeoutMs, 100);
    }
    // Closing wakes the reader out of its wait rather than waiting it out.
    std::shared_ptr<std::atomic<int>> interrupts = camera->InterruptCount();  // the device goes with the driver
    const int beforeClosing = interrupts->load();
    driver.reset();
    EXPECT_GT(interrupts->load(), beforeClosing);
}

TEST_F(V4l2DriverTest, AnUnpluggedCameraEndsTheReaderAndIsReportedOnce) {
    std::unique_ptr<V4l2Driver> driver = Open();
    ASSERT_NE(driver, nullptr);
    std::atomic<int> reported{0};
    driver->OnLost([&] { ++reported; });
    std::vector<unsigned char> pixels(driver->Format().biSizeImage, 0);
    ASSERT_TRUE(camera->Film(Frame(1)));
    ASSERT_TRUE(WaitTaken());
    ASSERT_EQ(driver->Capture(pixels.data()), 1);

    // A gone camera answers every wait at once, with an error.
    camera->Unplug();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (reported.load() == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(reported.load(), 1);
    const std::size_t waitsThen = camera->Waits().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(camera->Waits().size(), waitsThen) << "the reader goes on asking a gone camera";
    EXPECT_EQ(reported.load(), 1);
    EXPECT_EQ(driver->WaitForFrame(10), 0);
    EXPECT_EQ(driver->Capture(pixels.data()), 0);

    int late = 0;
    driver->OnLost([&] { ++late; });
    EXPECT_EQ(late, 1) << "a handler set after the loss hears of it at once";
    driver.reset();  // closing a gone camera ends
}

TEST_F(V4l2DriverTest, OnlyARunningReaderIsWoken) {
    // A wake-up sent while no reader runs would stay pending and cut the
    // next reader's first wait short.
    std::unique_ptr<V4l2Driver> driver = Open();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(camera->Interrupts(), 0) << "opening woke a reader that had not started";
    ASSERT_EQ(driver->SetFormat(Bgr24Header(176, 144)), 1);
    EXPECT_EQ(camera->Interrupts(), 1) << "a new size stops the one reader that runs";
}

// Opens the V4L2 driver over the recorded camera, once.
class RecordedCameraProvider : public CaptureDriverProvider {
  public:
    explicit RecordedCameraProvider(std::unique_ptr<FakeV4l2Device> device) : device_(std::move(device)) {}
    std::vector<std::string> Descriptions() const override { return {"Recorded camera"}; }
    std::unique_ptr<CaptureDriver> Open(const std::string& description) const override {
        return V4l2Driver::Open(std::move(device_), "/dev/video9", description);
    }

  private:
    mutable std::unique_ptr<FakeV4l2Device> device_;
};

TEST_F(V4l2DriverTest, TheCaptureWindowsGrabsGetTheCamerasFrames) {
    camera->current = {176, 144};
    CaptureDriverCatalog catalog;
    catalog.Add(std::make_shared<RecordedCameraProvider>(std::move(owned)));
    QWidget parent;
    CaptureWindow capture(catalog, nullptr);
    ASSERT_EQ(capture.AllocDevice(&parent, QRect(0, 0, 176, 144), "Recorded camera"), 1);
    capture.UpdateFrame(1);  // the UI thread, a stalled camera: the block keeps its picture
    // A worker waits for the frame the camera films meanwhile.
    std::thread worker([&] { capture.UpdateFrame(1); });
    ASSERT_TRUE(camera->Film(Frame(5)));
    worker.join();
    DibBuffer frame(capture.GetFrame());
    EXPECT_TRUE(HoldsFrame(frame.Pixels(), 176, 144, 5));
    for (const FakeV4l2Device::Wait& wait : camera->Waits()) {
        EXPECT_NE(wait.thread, std::this_thread::get_id()) << "the UI thread waited for the camera";
    }
}

// An ordinary USB camera (640 x 480 and up, YUYV) through the real libv4l2,
// which converts its frames: run with the fake USB camera preloaded
// (the UsbCameraThroughLibV4l2 test of the suite), skipped otherwise.
TEST(UsbCameraThroughLibV4l2, EachPictureSizeComesCutAndScaledAndAnUnplugIsReported) {
    if (!std::getenv("KOVANY_USB_CAMERA_PRELOADED")) GTEST_SKIP() << "the fake USB camera is not preloaded";
    // libv4l2's YUYV conversion is off by up to 15 per channel; the card's
    // colours lie 88 apart.
    constexpr int kConversionError = 24;
    QTemporaryDir dir;
    const std::string gone = dir.path().toStdString() + "/unplugged";
    setenv("KOVANY_USB_CAMERA_GONE", gone.c_str(), 1);
    V4l2Provider provider;
    ASSERT_EQ(provider.Descriptions(), std::vector<std::string>{"USB Camera"});
    std::unique_ptr<CaptureDriver> driver = provider.Open("USB Camera");
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->FrameSizes(),
              (std::vector<FrameSize>{{176, 144}, {352, 288}, {640, 480}, {1280, 720}, {1920, 1080}}));
    for (FrameSize picture : {FrameSize{176, 144}, FrameSize{352, 288}}) {
        SCOPED_TRACE(testing::Message() << picture.width << " x " << picture.height);
        ASSERT_EQ(driver->SetFormat(Bgr24Header(picture.width, picture.height)), 1);
        ASSERT_EQ(driver->Format().biWidth, picture.width);
        ASSERT_EQ(driver->Format().biHeight, picture.height);
        std::vector<unsigned char> pixels(driver->Format().biSizeImage, 0);
        int captured = 0;
        for (int tries = 0; tries < 60 && !captured; ++tries) {
            driver->WaitForFrame(50);
            captured = driver->Capture(pixels.data());
        }
        ASSERT_EQ(captured, 1);
        cameracard::Comparison shown = cameracard::ComparePicture(
            pixels.data(), DibStride(picture.width, 24), picture.width, picture.height, 640, 480, kConversionError);
        EXPECT_GT(shown.compared, picture.width * picture.height / 3);
        EXPECT_EQ(shown.differing, 0);
    }
    std::atomic<int> lost{0};
    driver->OnLost([&] { ++lost; });
    { std::ofstream(gone.c_str()) << "unplugged"; }
    for (int tries = 0; tries < 100 && !lost.load(); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(lost.load(), 1);
    EXPECT_TRUE(provider.Descriptions().empty()) << "an unplugged camera is still listed";
    driver.reset();
    unsetenv("KOVANY_USB_CAMERA_GONE");
}

TEST(V4l2Camera, ARealCameraDeliversFramesWhereOneExists) {
    std::vector<V4l2Provider::Device> devices = V4l2Provider::Devices();
    if (devices.empty()) GTEST_SKIP() << "no V4L2 capture device on this machine";
    V4l2Provider provider;
    std::unique_ptr<CaptureDriver> driver = provider.Open(devices.front().description);
    ASSERT_NE(driver, nullptr) << devices.front().path;
    driver->SetFormat(Bgr24Header(176, 144));
    BitmapInfoHeader format = driver->Format();
    EXPECT_EQ(format.biBitCount, 24);
    EXPECT_GT(format.biWidth, 0);
    EXPECT_GT(format.biHeight, 0);
    EXPECT_FALSE(driver->FrameSizes().empty());
    std::vector<unsigned char> pixels(format.biSizeImage, 0);
    int captured = 0;
    for (int tries = 0; tries < 60 && !captured; ++tries) {  // up to 3 s for the camera to start
        driver->WaitForFrame(50);
        captured = driver->Capture(pixels.data());
    }
    EXPECT_EQ(captured, 1) << devices.front().path << " delivered no frame";
}

}  // namespace
