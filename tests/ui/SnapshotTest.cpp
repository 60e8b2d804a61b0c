#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "ui/PeerPictureView.h"
#include "ui/SnapshotName.h"
#include "video/DibBuffer.h"

namespace {

TEST(Snapshot, NamedFromTheLocalMonthDayAndTime) {
    struct Case {
        int month, day, hour, minute, second;  // month 0..11 as the clock gives it
        const char* name;
    } cases[] = {
        {6, 3, 14, 5, 9, "0703-140509.bmp"},
        {11, 31, 23, 59, 59, "1231-235959.bmp"},
        {0, 1, 0, 0, 0, "0101-000000.bmp"},
    };
    for (const Case& c : cases) {
        std::tm local{};
        local.tm_mon = c.month;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        local.tm_sec = c.second;
        EXPECT_EQ(SnapshotName(local), c.name);
    }
}

TEST(Snapshot, TheHeldFrameIsSavedAsABitmapFileAndNothingWithoutOne) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("0703-140509.bmp").toStdString();
    PeerPictureView view;
    view.Create(nullptr, 100);
    EXPECT_EQ(view.SaveFrame(path), 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));

    DibBuffer frame;
    ASSERT_EQ(frame.Create(24, 176, 144), 1);
    for (int i = 0; i < 176 * 144 * 3; ++i) frame.Pixels()[i] = static_cast<unsigned char>(i * 7);
    view.ShowFrame(frame.Handle());
    ASSERT_EQ(view.SaveFrame(path), 1);
    ASSERT_EQ(view.SaveFrame(path), 1);  // the same name again replaces the file
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 76086);
    EXPECT_EQ(bytes.left(2), "BM");
    std::uint32_t fileSize = 0, bitsOffset = 0;
    std::memcpy(&fileSize, bytes.constData() + 2, 4);
    std::memcpy(&bitsOffset, bytes.constData() + 10, 4);
    EXPECT_EQ(fileSize, 76086u);
    EXPECT_EQ(bitsOffset, 54u);
    EXPECT_EQ(std::memcmp(bytes.constData() + 14, frame.Header(), 40), 0);
    EXPECT_EQ(std::memcmp(bytes.constData() + 54, frame.Pixels(), 176 * 144 * 3), 0);
    view.ShowFrame(0);
    frame.Free();
}

// The decoder may hand the view 32-bit top-down rows; the file is the one a
// 24-bit bottom-up frame of the same picture gives, byte for byte.
TEST(Snapshot, AThirtyTwoBitFrameIsSavedAsTheTwentyFourBitFileOfItsPicture) {
    QTemporaryDir dir;
    constexpr int kWidth = 90, kHeight = 70;  // 24-bit rows padded to 272 bytes
    DibBuffer rgb24, rgb32;
    ASSERT_EQ(rgb24.Create(24, kWidth, kHeight), 1);
    ASSERT_EQ(rgb32.Create(32, kWidth, kHeight), 1);
    rgb32.Header()->biHeight = -kHeight;
    const std::int64_t stride24 = DibStride(kWidth, 24);
    std::memset(rgb24.Pixels(), 0, std::size_t(stride24 * kHeight));
    for (int row = 0; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column) {
            unsigned char* to24 = rgb24.Pixels() + stride24 * (kHeight - 1 - row) + 3 * column;
            unsigned char* to32 = rgb32.Pixels() + 4 * (kWidth * row + column);
            for (int channel = 0; channel < 3; ++channel)
                to24[channel] = to32[channel] = static_cast<unsigned char>(row * 3 + column * 5 + channel * 70);
            to32[3] = 0xff;
        }
    }
    // As the peer video stream leaves a shown frame's header.
    rgb24.Header()->biSizeImage = 3 * kWidth * kHeight;
    rgb32.Header()->biSizeImage = 4 * kWidth * kHeight;
    PeerPictureView view;
    view.Create(nullptr, 100);
    QByteArray files[2];
    DibBuffer* frames[2] = {&rgb24, &rgb32};
    for (int i = 0; i < 2; ++i) {
        const QString path = dir.filePath(QString("%1.bmp").arg(i));
        view.ShowFrame(frames[i]->Handle());
        ASSERT_EQ(view.SaveFrame(path.toStdString()), 1);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        files[i] = file.readAll();
    }
    view.ShowFrame(0);
    EXPECT_EQ(files[0].size(), 14 + 40 + 3 * kWidth * kHeight);
    EXPECT_EQ(files[1], files[0]);
    rgb24.Free();
    rgb32.Free();
}

}  // namespace
