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

TEST(SettingsStore, TextsComeBackExactly) {
    TempConfigHome home;
    std::string text;
    SettingsStore::WriteText(settings::kCallInfo, "Address00", "10.0.0.5%s");
    EXPECT_EQ(SettingsStore::ReadText(settings::kCallInfo, "Address00", text), 1);
    EXPECT_EQ(text, "10.0.0.5%s");
    SettingsStore::DeleteSection(settings::kCallInfo);
    EXPECT_EQ(SettingsStore::ReadText(settings::kCallInfo, "Address00", text), 0);
}

std::string Repeat(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

// The buffers hold 259 bytes of text (255 for numbers) in the stored code
// page, CP949: a Hangul syllable takes two of them (three in UTF-8).
TEST(SettingsStore, LongTextsAreCutAtTheCodePagesByteCountBetweenCharacters) {
    TempConfigHome home;
    struct Case {
        std::string stored;
        std::string read;
    } cases[] = {
        {std::string(300, 'a'), std::string(259, 'a')},
        {Repeat("가", 129), Repeat("가", 129)},              // 258 bytes
        {Repeat("가", 130), Repeat("가", 129)},              // 260: the last would not fit
        {"a" + Repeat("가", 129), "a" + Repeat("가", 129)},  // 259 exactly
        {"ab" + Repeat("가", 129), "ab" + Repeat("가", 128)},
        {Repeat("가", 128) + "abc", Repeat("가", 128) + "abc"},
        {Repeat("가", 128) + "abcd", Repeat("가", 128) + "abc"},
        // No CP949 form: one byte, as the "?" it would be stored as.
        {std::string(258, 'a') + "😀😀", std::string(258, 'a') + "😀"},
    };
    for (const Case& c : cases) {
        std::string text;
        SettingsStore::WriteText(settings::kUserInfo, "CAPTUREDRIVER", c.stored);
        EXPECT_EQ(SettingsStore::ReadText(settings::kUserInfo, "CAPTUREDRIVER", text), 1);
        EXPECT_EQ(text, c.read) << c.stored.size() << " bytes stored";
        EXPECT_LE(text::ToWire(text).size(), 259u);
    }
    // A number's text keeps 255 bytes: the digit at byte 256 is cut off.
    SettingsStore::WriteText(settings::kUserInfo, "VideoQuality", std::string(254, ' ') + "12");
    EXPECT_EQ(SettingsStore::ReadNumber(settings::kUserInfo, "VideoQuality"), 1);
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
