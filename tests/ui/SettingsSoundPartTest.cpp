// The settings dialog's sound part: the devices offered and stored, the
// level meter of the recording device while the dialog is shown, and the
// echo and noise switches.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>

#include "platform/SettingsStore.h"
#include "tests/fakes/FakeSoundDriver.h"
#include "tests/fakes/TestSupport.h"
#include "ui/SettingsDialog.h"

namespace {

using testing_support::TempConfigHome;

int NoDrivers(int, std::string&) { return 0; }

std::vector<SoundDevice> Devices(bool capture) {
    if (capture) {
        return {{"default", "Default Audio Device"},
                {"plughw:CARD=Headset,DEV=0", "USB Headset, USB Audio"},
                {"pulse:desk_mic", "Desk microphone", true},
                {"fake:mic", ""}};
    }
    return {{"default", ""}, {"plughw:CARD=PCH,DEV=0", "HDA Intel PCH, ALC892 Analog"}, {"pulse:headset", "Headset", true}};
}

std::vector<std::string> Shown(const QComboBox& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.count(); ++i) texts.push_back(list.itemText(i).toStdString());
    return texts;
}

std::string Stored(const char* key) {
    std::string text;
    SettingsStore::ReadText(settings::kAudioInfo, key, text);
    return text;
}

TEST(SettingsSoundPart, OffersTheDefaultFirstAndStoresTheNamesTheSettingsUse) {
    struct Row {
        const char* what;
        const char* input;   // stored before
        const char* output;
        std::vector<std::string> inputs, outputs;  // offered
        const char* shownInput;
        const char* shownOutput;
    };
    const std::vector<std::string> inputs = {"기본 장치", "USB Headset, USB Audio", "Desk microphone (사운드 서버)", "fake:mic"};
    const std::vector<std::string> outputs = {"기본 장치", "HDA Intel PCH, ALC892 Analog", "Headset (사운드 서버)"};
    std::vector<std::string> outputsAndFile = outputs;
    outputsAndFile.push_back("wav:/tmp/out.wav");
    const Row rows[] = {
        {"nothing stored: the default", "", "", inputs, outputs, "기본 장치", "기본 장치"},
        {"\"default\" is the default", "default", "default", inputs, outputs, "기본 장치", "기본 장치"},
        {"a card and a server device", "plughw:CARD=Headset,DEV=0", "pulse:headset", inputs, outputs,
         "USB Headset, USB Audio", "Headset (사운드 서버)"},
        {"a device not offered now stays", "", "wav:/tmp/out.wav", inputs, outputsAndFile, "기본 장치",
         "wav:/tmp/out.wav"},
    };
    for (const Row& row : rows) {
        TempConfigHome home;
        SettingsStore::WriteText(settings::kAudioInfo, "InputDevice", row.input);
        SettingsStore::WriteText(settings::kAudioInfo, "OutputDevice", row.output);
        SettingsDialog dialog(nullptr, NoDrivers, Devices);
        EXPECT_EQ(Shown(dialog.InputList()), row.inputs) << row.what;
        EXPECT_EQ(Shown(dialog.OutputList()), row.outputs) << row.what;
        EXPECT_EQ(dialog.InputList().currentText().toStdString(), row.shownInput) << row.what;
        EXPECT_EQ(dialog.OutputList().currentText().toStdString(), row.shownOutput) << row.what;
        dialog.accept();
        // What was shown is stored back as the settings name it (default: empty).
        EXPECT_EQ(Stored("InputDevice"), std::string(row.input) == "default" ? "" : row.input) << row.what;
        EXPECT_EQ(Stored("OutputDevice"), std::string(row.output) == "default" ? "" : row.output) << row.what;
    }
    TempConfigHome home;
    SettingsDialog dialog(nullptr, NoDrivers, Devices);
    dialog.InputList().setCurrentIndex(2);
    dialog.OutputList().setCurrentIndex(1);
    dialog.accept();
    EXPECT_EQ(Stored("InputDevice"), "pulse:desk_mic");
    EXPECT_EQ(Stored("OutputDevice"), "plughw:CARD=PCH,DEV=0");
}

TEST(SettingsSoundPart, TheEchoAndNoiseSwitchesShowAndStoreTheSettings) {
    for (bool echo : {false, true}) {
        for (bool noise : {false, true}) {
            TempConfigHome home;
            SettingsStore::WriteNumber(settings::kAudioInfo, "EchoCancel", echo ? 1 : 0);
            SettingsStore::WriteNumber(settings::kAudioInfo, "NoiseSuppress", noise ? 1 : 0);
            SettingsDialog dialog(nullptr, NoDrivers, Devices);
            EXPECT_EQ(dialog.EchoCancel().isChecked(), echo);
            EXPECT_EQ(dialog.NoiseSuppress().isChecked(), noise);
            dialog.EchoCancel().setChecked(!echo);
            dialog.NoiseSuppress().setChecked(!noise);
            dialog.accept();
            EXPECT_EQ(SettingsStore::ReadNumber(settings::kAudioInfo, "EchoCancel"), echo ? 0 : 1);
            EXPECT_EQ(SettingsStore::ReadNumber(settings::kAudioInfo, "NoiseSuppress"), noise ? 0 : 1);
        }
    }
}

TEST(SettingsSoundPart, TheMeterShowsTheRecordingDeviceOnlyWhileTheDialogIsShown) {
    TempConfigHome home;
    FakeSoundDriver::Install();  // its microphone records a tone at a quarter of full scale (-12 dB)
    SettingsStore::WriteText(settings::kAudioInfo, "InputDevice", "fake:mic");
    SettingsDialog dialog(nullptr, NoDrivers, Devices);
    testing_support::PumpFor(200);
    EXPECT_EQ(dialog.InputLevel().value(), 0) << "measured before the dialog is shown";
    dialog.show();
    EXPECT_TRUE(testing_support::PumpUntil([&] { return dialog.InputLevel().value() > 0; }));
    EXPECT_NEAR(dialog.InputLevel().value(), 80, 3);  // -12 dB on a meter from -60 dB
    dialog.hide();
    testing_support::PumpFor(200);
    const int afterHiding = dialog.InputLevel().value();
    testing_support::PumpFor(200);
    EXPECT_EQ(dialog.InputLevel().value(), afterHiding) << "measured after the dialog was closed";
}

}  // namespace
