#include <gtest/gtest.h>

#include <QFile>

#include "platform/SettingsStore.h"
#include "platform/TextCodec.h"
#include "tests/fakes/TestSupport.h"

namespace {

using testing_support::TempConfigHome;

TEST(SettingsStore, FreshInstallationReadsAsDefaults) {
    TempConfigHome home;
    std::string text = "leftover";
    EXPECT_EQ(SettingsStore::ReadNumber(settings::kUserInfo, "RunCount"), 0);
    EXPECT_EQ(SettingsStore::LineSpeed(), 33600);
    EXPECT_EQ(SettingsStore::ReadPictureSize(), (PictureSize{0, 0}));
    EXPECT_EQ(SettingsStore::ReadNumber(settings::kUserInfo, "UseAudio"), 0);
    EXPECT_EQ(SettingsStore::ReadNumber(settings::kSizeInfo, "ImageSize"), 0);
    EXPECT_EQ(SettingsStore::ReadText(settings::kUserInfo, "CAPTUREDRIVER", text), 0);
    EXPECT_EQ(text, "");
}

TEST(SettingsStore, WritesGoToTheIniFileAtOnceAsDecimalText) {
    TempConfigHome home;
    SettingsStore::WriteNumber(settings::kUserInfo, "VideoQuality", 7);
    SettingsStore::WriteNumber(settings::kNetworkInfo, "InternetSpeed", -3);
    QFile file(QString::fromStdString(home.Path() + "/RezureZezi/qeb.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray ini = file.readAll();
    EXPECT_TRUE(ini.contains("[USERINFO]\nVideoQuality=7")) << ini.constData();
    EXPECT_TRUE(ini.contains("[NETWORKINFO]\nInternetSpeed=-3")) << ini.constData();
    std::string text;
    SettingsStore::ReadText(settings::kUserInfo, "VideoQuality", text);
    EXPECT_EQ(text, "7");
}

TEST(SettingsStore, TextsComeBackExactlyAndLongOnesAreCutToTheBuffer) {
    TempConfigHome home;
    std::string text;
    SettingsStore::WriteText(settings::kCallInfo, "Address00", "10.0.0.5%s");
    EXPECT_EQ(SettingsStore::ReadText(settings::kCallInfo, "Address00", text), 1);
    EXPECT_EQ(text, "10.0.0.5%s");
    SettingsStore::WriteText(settings::kCallInfo, "Address01", std::string(300, 'a'));
    SettingsStore::ReadText(settings::kCallInfo, "Address01", text);
    EXPECT_EQ(text.size(), 259u);
    // A cut never splits a character: "가" is three bytes of UTF-8.
    std::string korean;
    for (int i = 0; i < 100; ++i) korean += "가";
    SettingsStore::WriteText(settings::kUserInfo, "CAPTUREDRIVER", korean);
    SettingsStore::ReadText(settings::kUserInfo, "CAPTUREDRIVER", text);
    EXPECT_EQ(text.size(), 258u);
    SettingsStore::DeleteSection(settings::kCallInfo);
    EXPECT_EQ(SettingsStore::ReadText(settings::kCallInfo, "Address00", text), 0);
}

TEST(SettingsStore, NumbersParseLikeStoredDecimalText) {
    struct Case {
        const char* text;
        int number;
    } cases[] = {
        {"12abc", 12}, {"abc", 0}, {"-3", -3}, {"  42", 42}, {"+5", 5}, {"", 0}, {"99999999999", 2147483647},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingsStore::ParseNumber(c.text), c.number) << c.text;
}

TEST(SettingsStore, LineSpeedTableWithOutOfRangeIndexReadingAsFirstEntry) {
    TempConfigHome home;
    struct Case {
        int index;
        int bitsPerSecond;
    } cases[] = {{0, 33600}, {1, 56000}, {2, 128000}, {3, 256000}, {4, 1024000}, {5, 33600}, {-1, 33600}};
    for (const Case& c : cases) {
        SettingsStore::WriteNumber(settings::kNetworkInfo, "InternetSpeed", c.index);
        EXPECT_EQ(SettingsStore::LineSpeed(), c.bitsPerSecond) << c.index;
    }
}

TEST(TextCodec, KoreanTextsTravelAsCp949) {
    std::string wire = text::ToWire("바보");
    EXPECT_EQ(wire, "\xB9\xD9\xBA\xB8");
    EXPECT_EQ(text::FromWire(wire.data(), wire.size()), "바보");
    // A name cut in the middle of a character loses only that character.
    EXPECT_EQ(text::FromWire(wire.data(), 3), "바");
}

}  // namespace
