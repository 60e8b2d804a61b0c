#include "ui/StatusPanel.h"

#include <QPainter>

#include "call/CallStatus.h"
#include "platform/InterfaceText.h"
#include "platform/WindowMessages.h"
#include "ui/SkinPainter.h"

const char* StatusPanel::StateText(int state) {
    static const char* const kTexts[] = {
        QT_TRANSLATE_NOOP("kovany", "대기중..."), QT_TRANSLATE_NOOP("kovany", "연결시도중..."),
        QT_TRANSLATE_NOOP("kovany", "연결확인중..."), QT_TRANSLATE_NOOP("kovany", "연결됨..."),
        QT_TRANSLATE_NOOP("kovany", "대기 불가...")};
    constexpr int kCount = sizeof kTexts / sizeof kTexts[0];
    return state >= 0 && state < kCount ? kTexts[state] : "";
}

QRect StatusPanel::DisplayRect(int cx, int) { return QRect(20, 5, cx - 40, 40); }

StatusPanel::StatusPanel() = default;

int StatusPanel::Create(QWidget* parent) {
    setParent(parent);
    skin_.LoadResourceBitmap(kMainSkinBitmap);
    display_.Create(this);
    show();
    return 1;
}

long StatusPanel::OnMessage(unsigned message, WParam, LParam) {
    const CallStatus& status = CallStatus::Instance();
    switch (message) {
        case wm::kStateChanged:
            ShowStateText();
            display_.SetConnectionIcon(status.State());
            break;
        case wm::kVideoFlagsChanged:
            display_.SetVideoIcon(status.VideoFlags());
            break;
        case wm::kAudioFlagsChanged:
            display_.SetAudioIcon(status.AudioFlags());
            break;
        default:
            break;
    }
    return 0;
}

void StatusPanel::ShowStateText() { display_.SetStatusText(text::Tr(StateText(CallStatus::Instance().State()))); }

void StatusPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    int w = width();
    int h = height();
    TileSkinDown(painter, skin_, {0, 0, w, h});
    Draw3dRect(painter, {0, h - 2, w, h}, kPanelBevelLight, kPanelBevelDark);
}

void StatusPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    display_.setGeometry(DisplayRect(width(), height()));
}
