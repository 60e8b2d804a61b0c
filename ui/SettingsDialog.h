#pragma once
// The settings dialog (template 131): line speed, whether voice and video
// are sent, the capture driver, the picture size and quality, and the sound
// part: the recording and playing devices, a level meter of the recording
// device while the dialog is shown, echo cancelling and noise suppression.
// It reads every value from the settings store when it opens and writes
// them all back on OK; it applies nothing itself. A banner is painted
// across its top from bitmaps 1018, 250 (stretched) and 134. UI thread.

#include <QDialog>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "audio/InputLevelMeter.h"
#include "audio/SoundDevice.h"
#include "video/DibBuffer.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QProgressBar;
class QSlider;

class SettingsDialog : public QDialog {
  public:
    // 1 and the name of capture driver index (0 to 9), or 0 when there is none.
    using DriverDescriber = std::function<int(int index, std::string& name)>;
    // The sound devices to offer for recording (capture) or playing.
    using SoundDeviceLister = std::function<std::vector<SoundDevice>(bool capture)>;

    static constexpr int kBannerLeft = 1018;
    static constexpr int kBannerRight = 134;
    static constexpr int kBannerMiddle = 250;
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    // describe: the capture layer's driver list unless given; listSound:
    // the sound backend's devices unless given.
    explicit SettingsDialog(QWidget* parent = nullptr, DriverDescriber describe = {},
                            SoundDeviceLister listSound = {});

    // Runs the dialog modally, centred on parent when there is one; 1 after
    // OK (the values were written), 2 after cancel. Unattended
    // (KOVANY_MESSAGE_ANSWER set) nothing is shown: yes confirms the stored
    // values, no cancels.
    static int Run(QWidget* parent = nullptr);

    // Writes every value shown, in the order the settings are stored, and
    // ends the dialog with OK.
    void accept() override;

    QComboBox& SpeedList() { return *speedList_; }
    QComboBox& DriverList() { return *driverList_; }
    QComboBox& SizeList() { return *sizeList_; }
    QCheckBox& SendVideo() { return *sendVideo_; }
    QCheckBox& SendVoice() { return *sendVoice_; }
    QSlider& Quality() { return *quality_; }
    QFrame& Separator() { return *separator_; }
    QComboBox& InputList() { return *inputList_; }
    QComboBox& OutputList() { return *outputList_; }
    QProgressBar& InputLevel() { return *inputLevel_; }
    QCheckBox& EchoCancel() { return *echoCancel_; }
    QCheckBox& NoiseSuppress() { return *noiseSuppress_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The level meter measures only while the dialog is on the screen.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void BuildControls();
    void BuildSoundPart();
    void Load(const DriverDescriber& describe);
    void LoadSoundPart(const SoundDeviceLister& listSound);
    void MeasureChosenInput();
    void ShowInputLevel();
    void ApplyEnablingRule();
    int SelectedIndex(const QComboBox& list) const;

    DibBuffer bannerLeft_;
    DibBuffer bannerRight_;
    DibBuffer bannerMiddle_;
    QCheckBox* sendVoice_ = nullptr;  // child widgets from here on
    QComboBox* driverList_ = nullptr;
    QCheckBox* sendVideo_ = nullptr;
    QComboBox* speedList_ = nullptr;
    QComboBox* sizeList_ = nullptr;
    QSlider* quality_ = nullptr;
    QFrame* separator_ = nullptr;
    QComboBox* inputList_ = nullptr;  // item data: the device name stored
    QComboBox* outputList_ = nullptr;
    QProgressBar* inputLevel_ = nullptr;
    QCheckBox* echoCancel_ = nullptr;
    QCheckBox* noiseSuppress_ = nullptr;
    InputLevelMeter meter_;
    QTimer meterTimer_;
};
