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

}  // namespace
