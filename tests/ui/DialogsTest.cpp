// The settings dialog and the connect dialog over a private settings file:
// what they show when they open, their enabling rule and history rules,
// and exactly what they store.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest/QTest>
#include <map>

#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "tests/fakes/TestSupport.h"
#include "ui/ConnectDialog.h"
#include "ui/SettingsDialog.h"

namespace {

using testing_support::TempConfigHome;

std::string AddressName(std::size_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "Address%02zu", index);
    return name;
}

std::string Text(const char* section, const char* key) {
    std::string text;
    SettingsStore::ReadText(section, key, text);
    return text;
}

QByteArray SettingsFile() {
    QFile file(QString::fromStdString(SettingsStore::FilePath()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two drivers at indexes 0 and 3, none in between.
int TwoDrivers(int index, std::string& name) {
    static const std::map<int, std::string> kDrivers = {{0, "Zeta camera"}, {3, "Alpha camera"}};
    auto found = kDrivers.find(index);
    if (found == kDrivers.end()) return 0;
    name = found->second;
    return 1;
}

class SettingsDialogTest : public ::testing::Test {
  protected:
    TempConfigHome home;
};

TEST_F(SettingsDialogTest, FirstRunShowsTheSlowestSpeedBothBoxesTickedAndNoDriver) {
    SettingsDialog dialog(nullptr, TwoDrivers);
    EXPECT_EQ(dialog.SpeedList().currentText().toStdString(), "33.6 KBps");
    EXPECT_EQ(dialog.SpeedList().count(), 5);
    EXPECT_EQ(dialog.SpeedList().itemText(4).toStdString(), "512 KBps 이상");
    EXPECT_TRUE(dialog.SendVideo().isChecked());
    EXPECT_TRUE(dialog.SendVoice().isChecked());
    EXPECT_EQ(dialog.Quality().value(), 0);
    EXPECT_EQ(dialog.Quality().maximum(), 10);
    EXPECT_EQ(dialog.SizeList().currentText().toStdString(), "보통 크기");
    EXPECT_EQ(dialog.DriverList().currentIndex(), -1);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "환경설정 - 화상통신");
}

TEST_F(SettingsDialogTest, DriversAreListedInOrderWithTheStoredOneSelected) {
    SettingsStore::WriteText(settings::kUserInfo, "CAPTUREDRIVER", "Zeta camera");
    SettingsDialog dialog(nullptr, TwoDrivers);
    ASSERT_EQ(dialog.DriverList().count(), 2);
    EXPECT_EQ(dialog.DriverList().itemText(0).toStdString(), "Alpha camera");
    EXPECT_EQ(dialog.DriverList().itemText(1).toStdString(), "Zeta camera");
    EXPECT_EQ(dialog.DriverList().currentText().toStdString(), "Zeta camera");
    // Byte for byte: another letter case selects nothing.
    SettingsStore::WriteText(settings::kUserInfo, "CAPTUREDRIVER", "zeta camera");
    SettingsDialog other(nullptr, TwoDrivers);
    EXPECT_EQ(other.DriverList().currentIndex(), -1);
}

TEST_F(SettingsDialogTest, SendVideoBoxEnablesTheVideoControls) {
    SettingsStore::WriteNumber(settings::kUserInfo, "UseVideo", 1);
    SettingsDialog dialog(nullptr, TwoDrivers);
    auto videoControlsEnabled = [&] {
        bool quality = dialog.Quality().isEnabled(), driver = dialog.DriverList().isEnabled(),
             size = dialog.SizeList().isEnabled();
        EXPECT_TRUE(quality == driver && driver == size);
        return quality;
    };
    EXPECT_FALSE(dialog.SendVideo().isChecked());
    EXPECT_FALSE(videoControlsEnabled());
    for (bool expected : {true, false, true}) {
        dialog.SendVideo().click();
        EXPECT_EQ(videoControlsEnabled(), expected);
    }
    bool voice = dialog.SendVoice().isChecked();
    dialog.SendVoice().click();
    EXPECT_TRUE(videoControlsEnabled());  // the voice box controls nothing else
    EXPECT_NE(dialog.SendVoice().isChecked(), voice);
}

TEST_F(SettingsDialogTest, OkStoresEveryValueShown) {
    struct Case {
        const char* what;
        int speed, size, quality;
        bool video, voice;
        const char* driver;
        // stored
        int internetSpeed, imageSize, width, height, useVideo, useAudio;
    } cases[] = {
        {"large and fastest", 4, 1, 10, true, false, "Alpha camera", 4, 1, 352, 288, 0, 1},
        {"normal and slowest", 0, 0, 0, false, true, "Zeta camera", 0, 0, 176, 144, 1, 0},
        {"nothing selected", -1, -1, 6, true, true, nullptr, 0, 0, 176, 144, 0, 0},
    };
    for (const Case& c : cases) {
        TempConfigHome fresh;
        SettingsStore::WriteText(settings::kUserInfo, "CAPTUREDRIVER", "Kept driver");
        SettingsDialog dialog(nullptr, TwoDrivers);
        dialog.SpeedList().setCurrentIndex(c.speed);
        if (c.size >= 0) {
            dialog.SizeList().setCurrentIndex(c.size);
        } else {
            dialog.SizeList().setEditText(QStringLiteral("typed size"));
        }
        dialog.Quality().setValue(c.quality);
        if (dialog.SendVideo().isChecked() != c.video) dialog.SendVideo().click();
        if (dialog.SendVoice().isChecked() != c.voice) dialog.SendVoice().click();
        if (c.driver) dialog.DriverList().setCurrentText(QString::fromUtf8(c.driver));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(SettingsStore::ReadNumber(settings::kNetworkInfo, "InternetSpeed"), c.internetSpeed) << c.what;
        EXPECT_EQ(SettingsStore::ReadNumber(settings::kSizeInfo, "ImageSize"), c.imageSize) << c.what;
        EXPECT_EQ(SettingsStore::ReadNumber(settings::kUserInfo, "ImageWidth"), c.width) << c.what;
        EXPECT_EQ(SettingsStore::ReadNumber(settings::kUserInfo, "ImageHeight"), c.height) << c.what;
        EXPECT_EQ(SettingsStore::ReadNumber(settings::kUserInfo, "UseVideo"), c.useVideo) << c.what;
        EXPECT_EQ(SettingsStore::ReadNumber(settings::kUserInfo, "UseAudio"), c.useAudio) << c.what;
        EXPECT_EQ(SettingsStore::ReadNumber(settings::kUserInfo, "VideoQuality"), c.quality) << c.what;
        EXPECT_EQ(SettingsStore::ReadNumber(settings::kUserInfo, "RunCount"), 1) << c.what;
        EXPECT_EQ(Text(settings::kUserInfo, "CAPTUREDRIVER"), c.driver ? c.driver : "Kept driver") << c.what;
    }
}

TEST_F(SettingsDialogTest, StoredValuesAreShownAndOutOfRangeIndexesSelectNothing) {
    SettingsStore::WriteNumber(settings::kNetworkInfo, "InternetSpeed", 3);
    SettingsStore::WriteNumber(settings::kSizeInfo, "ImageSize", 1);
    SettingsStore::WriteNumber(settings::kUserInfo, "VideoQuality", 7);
    SettingsStore::WriteNumber(settings::kUserInfo, "UseAudio", 1);
    SettingsDialog dialog(nullptr, TwoDrivers);
    EXPECT_EQ(dialog.SpeedList().currentText().toStdString(), "256 KBps");
    EXPECT_EQ(dialog.SizeList().currentText().toStdString(), "큰 크기");
    EXPECT_EQ(dialog.Quality().value(), 7);
    EXPECT_FALSE(dialog.SendVoice().isChecked());
    SettingsStore::WriteNumber(settings::kNetworkInfo, "InternetSpeed", 9);
    SettingsStore::WriteNumber(settings::kSizeInfo, "ImageSize", 2);
    SettingsDialog outOfRange(nullptr, TwoDrivers);
    EXPECT_EQ(outOfRange.SpeedList().currentIndex(), -1);
    EXPECT_EQ(outOfRange.SizeList().currentText().toStdString(), "");
}

TEST_F(SettingsDialogTest, CancelStoresNothing) {
    SettingsStore::WriteNumber(settings::kNetworkInfo, "InternetSpeed", 2);
    QByteArray before = SettingsFile();
    SettingsDialog dialog(nullptr, TwoDrivers);
    dialog.SpeedList().setCurrentIndex(4);
    dialog.SendVideo().click();
    QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(SettingsFile(), before);
}

// A banner of 27 pixels, then the etched separator across the whole width.
TEST_F(SettingsDialogTest, SeparatorLiesUnderTheBannerAcrossTheWidth) {
    SettingsDialog dialog(nullptr, TwoDrivers);
    dialog.show();
    EXPECT_EQ(dialog.Separator().geometry(), QRect(0, 27, dialog.width(), 2));
}

class ConnectDialogTest : public ::testing::Test {
  protected:
    void Store(const std::vector<std::string>& addresses) {
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            SettingsStore::WriteText(settings::kCallInfo, AddressName(i).c_str(), addresses[i]);
        }
    }
    std::vector<std::string> Offered(ConnectDialog& dialog) {
        std::vector<std::string> entries;
        for (int i = 0; i < dialog.AddressList().count(); ++i) {
            entries.push_back(dialog.AddressList().itemText(i).toStdString());
        }
        return entries;
    }
    std::vector<std::string> Stored() {
        std::vector<std::string> values;
        for (std::size_t i = 0; i < 40; ++i) {
            std::string value;
            if (!SettingsStore::ReadText(settings::kCallInfo, AddressName(i).c_str(), value)) break;
            values.push_back(value);
        }
        return values;
    }
    // Types text into the edit field and presses the connect button.
    int Connect(ConnectDialog& dialog, const std::string& text) {
        dialog.AddressList().setEditText(QString::fromStdString(text));
        dialog.ConnectButton().click();
        return dialog.result();
    }
    TempConfigHome home;
};

TEST_F(ConnectDialogTest, LoadingStopsAtTheFirstMissingOrEmptyAddress) {
    struct Case {
        const char* what;
        std::vector<std::string> stored;  // "-" leaves the value out
        std::vector<std::string> offered;
    } cases[] = {
        {"none", {}, {}},
        {"a gap", {"10.0.0.1", "10.0.0.2", "-", "10.0.0.4"}, {"10.0.0.1", "10.0.0.2"}},
        {"an empty value", {"10.0.0.1", "", "10.0.0.3"}, {"10.0.0.1"}},
    };
    for (const Case& c : cases) {
        TempConfigHome fresh;
        for (std::size_t i = 0; i < c.stored.size(); ++i) {
            if (c.stored[i] == "-") continue;
            SettingsStore::WriteText(settings::kCallInfo, AddressName(i).c_str(), c.stored[i]);
        }
        ConnectDialog dialog;
        EXPECT_EQ(Offered(dialog), c.offered) << c.what;
        EXPECT_EQ(dialog.AddressList().currentText().toStdString(), c.offered.empty() ? "" : c.offered[0]) << c.what;
    }
}

TEST_F(ConnectDialogTest, ConnectingStoresTheAddressFirstAndDropsItsOlderSpelling) {
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::string typed;
        std::vector<std::string> after;
    } cases[] = {
        {"new", {"a.example", "b.example"}, "c.example", {"c.example", "a.example", "b.example"}},
        {"other case",
         {"a.example", "b.example", "Host.Example", "d.example"},
         "host.example",
         {"host.example", "a.example", "b.example", "d.example"}},
        {"most recent again", {"a.example", "b.example"}, "a.example", {"a.example", "b.example"}},
        {"into an empty history", {}, "127.0.0.3", {"127.0.0.3"}},
        {"spaces around it", {"a.example"}, " b.example  ", {"b.example", "a.example"}},
        {"an older spelling with spaces", {" 10.0.0.1 ", "a.example"}, "10.0.0.1", {"10.0.0.1", "a.example"}},
    };
    for (const Case& c : cases) {
        TempConfigHome fresh;
        Store(c.before);
        ConnectDialog dialog;
        EXPECT_EQ(Connect(dialog, c.typed), ConnectDialog::kConnect) << c.what;
        EXPECT_EQ(dialog.Address(), c.after.front()) << c.what;
        EXPECT_EQ(Stored(), c.after) << c.what;
    }
}

// The user types the start of an address called before and presses Return
// once: what was typed is dialled and stored, not the address it begins,
// nor a stored spelling of it with a space behind.
TEST_F(ConnectDialogTest, OneReturnDialsWhatWasTypedNotAnAddressItBegins) {
    Store({"127.0.0.33", "127.0.0.3 ", "127.0.0.4"});
    ConnectDialog dialog;
    dialog.show();
    QLineEdit* field = dialog.AddressList().lineEdit();
    EXPECT_EQ(field->selectedText().toStdString(), "127.0.0.33");  // typing replaces it
    QTest::keyClicks(field, QStringLiteral("127.0.0.3"));
    EXPECT_EQ(field->text().toStdString(), "127.0.0.3");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), ConnectDialog::kConnect);
    EXPECT_TRUE(dialog.isHidden());
    EXPECT_EQ(dialog.Address(), "127.0.0.3");
    EXPECT_EQ(Stored(), (std::vector<std::string>{"127.0.0.3", "127.0.0.33", "127.0.0.4"}));
}

TEST_F(ConnectDialogTest, TwentyAddressesAreOfferedAndTheOldestGoesAfterANewOne) {
    std::vector<std::string> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back("10.0.0." + std::to_string(i));
    Store(twenty);
    {
        ConnectDialog dialog;
        EXPECT_EQ(Offered(dialog), twenty);
        Connect(dialog, "10.9.9.9");
    }
    std::vector<std::string> stored = Stored();
    ASSERT_EQ(stored.size(), 21u);  // every entry is written
    EXPECT_EQ(stored.front(), "10.9.9.9");
    ConnectDialog next;
    std::vector<std::string> offered = Offered(next);
    ASSERT_EQ(offered.size(), 20u);
    EXPECT_EQ(offered.front(), "10.9.9.9");
    EXPECT_EQ(offered.back(), "10.0.0.18");  // 10.0.0.19 is no longer offered
}

TEST_F(ConnectDialogTest, AnEmptyAddressIsRefusedAndTheHistoryKept) {
    std::vector<std::string> boxes;
    SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
        boxes.push_back(r.caption + "|" + r.text);
        return MessageAnswer::Ok;
    });
    Store({"a.example"});
    QByteArray before = SettingsFile();
    ConnectDialog dialog;
    EXPECT_EQ(Connect(dialog, ""), ConnectDialog::kConnect);
    EXPECT_EQ(dialog.Address(), "");
    EXPECT_EQ(boxes, std::vector<std::string>{"에러!|주소가 비어있습니다."});
    EXPECT_EQ(SettingsFile(), before);
    SetMessageBoxAnswerer({});
}

TEST_F(ConnectDialogTest, CancelStoresNothing) {
    Store({"a.example", "b.example"});
    QByteArray before = SettingsFile();
    ConnectDialog dialog;
    dialog.AddressList().setEditText(QStringLiteral("c.example"));
    QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
    EXPECT_EQ(dialog.DoModal(), ConnectDialog::kCancel);
    EXPECT_EQ(SettingsFile(), before);
}

}  // namespace
