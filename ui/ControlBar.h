#pragma once
// The strip along the bottom of the main window: disconnect (1004),
// settings (1009) and own video window (1001) buttons that forward their
// commands to the main window, the latching voice button (1005) that mutes
// the phone's own playback, and the volume wedge (1015) that sets its volume
// on a scale of 0 to 10 through the MixerControl the bar owns. No key
// reaches the bar or its children. UI thread.

#include <QWidget>
#include <memory>

#include "audio/MixerControl.h"
#include "audio/MixerDevice.h"
#include "platform/MessageTarget.h"
#include "ui/SkinButton.h"
#include "ui/VolumeWedge.h"
#include "video/DibBuffer.h"

class ControlBar : public QWidget, public MessageTarget {
  public:
    static constexpr int kHangUpButton = 1004;
    static constexpr int kSettingsButton = 1009;
    static constexpr int kLocalVideoButton = 1001;
    static constexpr int kVoiceButton = 1005;
    static constexpr int kStartLevel = 3;

    ControlBar();
    ~ControlBar() override;

    // Becomes a child of parent; the three forwarding buttons post their
    // commands to mainWindow. The mixer is the output card's, or mixer
    // when one is given. Returns 1.
    int Create(QWidget* parent, MessageTarget* mainWindow, std::unique_ptr<MixerDevice> mixer = {});

    long OnMessage(unsigned message, WParam wParam, LParam lParam) override;

    SkinButton& Button(int id);
    VolumeWedge& Wedge() { return wedge_; }
    bool Muted() const { return muted_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    MessageTarget* mainWindow_ = nullptr;
    DibBuffer background_;
    SkinButton hangUp_;
    SkinButton settings_;
    SkinButton localVideo_;
    SkinButton voice_;
    std::unique_ptr<MixerControl> mixer_;
    bool muted_ = false;
    int level_ = kStartLevel;  // last set on or read from the mixer; a failed read leaves it
    VolumeWedge wedge_;
};
