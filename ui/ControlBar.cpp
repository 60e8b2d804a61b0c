#include "ui/ControlBar.h"

#include <QEvent>
#include <QPainter>

#include "audio/MixerDevice.h"
#include "platform/WindowMessages.h"
#include "res/StringTable.h"
#include "ui/SkinPainter.h"

namespace {

constexpr int kWedgeId = 1015;

struct ButtonPlace {
    int id;
    int x, y;
    int width, height;
};
constexpr ButtonPlace kButtons[] = {
    {ControlBar::kHangUpButton, 10, 7, 32, 32},
    {ControlBar::kSettingsButton, 50, 7, 32, 32},
    {ControlBar::kLocalVideoButton, 90, 7, 32, 32},
    {ControlBar::kVoiceButton, 130, 11, 22, 27},
};

}  // namespace

ControlBar::ControlBar() = default;

// The mixer goes with the window, before the buttons and the wedge.
ControlBar::~ControlBar() { mixer_.reset(); }

SkinButton& ControlBar::Button(int id) {
    switch (id) {
        case kHangUpButton:
            return hangUp_;
        case kSettingsButton:
            return settings_;
        case kLocalVideoButton:
            return localVideo_;
        default:
            return voice_;
    }
}

int ControlBar::Create(QWidget* parent, MessageTarget* mainWindow, std::unique_ptr<MixerDevice> mixer) {
    setParent(parent);
    mainWindow_ = mainWindow;
    background_.LoadResourceBitmap(kMainSkinBitmap);
    muted_ = false;

    wedge_.setParent(this);
    wedge_.SetLevel(kStartLevel);
    mixer_ = std::make_unique<MixerControl>();
    if (mixer) {
        mixer_->Open(this, std::move(mixer));
    } else {
        mixer_->Open(this);
    }
    mixer_->SetVolume(kStartLevel);
    wedge_.SetOwner(this);

    for (const ButtonPlace& place : kButtons) {
        SkinButton& button = Button(place.id);
        button.Bind(place.id, this, place.width, place.height);
        button.move(place.x, place.y);
    }
    voice_.SetLatching(1);

    wedge_.setGeometry(255, 7, 48, 27);
    wedge_.setToolTip(QString::fromStdString(LoadResourceString(kWedgeId)));
    setAttribute(Qt::WA_AlwaysShowToolTips);  // also while the bar is inactive
    wedge_.show();
    installEventFilter(this);
    show();
    return 1;
}

long ControlBar::OnMessage(unsigned message, WParam wParam, LParam) {
    switch (message) {
        case wm::kCommand:
            if (wParam == WParam(kVoiceButton)) {
                muted_ = voice_.Latched() != 0;
                mixer_->SetMute(muted_);
            } else {
                PostMessageTo(mainWindow_, wm::kCommand, wParam, 0);
            }
            break;
        case wm::kVolumeMoved:
            if (wParam != reinterpret_cast<WParam>(&wedge_)) break;
            level_ = muted_ ? 0 : wedge_.Level();
            mixer_->SetVolume(level_);
            break;
        case wm::kMixerControlChange:
            if (mixer_->ReadVolume(level_) == 1) wedge_.SetLevel(level_);
            break;
        default:
            break;
    }
    return 0;
}

void ControlBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DibRect r{0, 0, width(), height()};
    TileSkinDown(painter, background_, r);
    Draw3dRect(painter, r, 0x02FAFFFF, kPanelBevelDark);
    Draw3dRect(painter, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, 0x02F5FAFA, kPanelBevelLight);
}

void ControlBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!voice_.CommandId()) return;  // not created yet
    QRect voice = voice_.geometry();
    wedge_.move(voice.right() + 1 + 5, voice.top() - 3);
}

bool ControlBar::eventFilter(QObject*, QEvent* event) {
    return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
}
