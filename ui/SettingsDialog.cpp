#include "ui/SettingsDialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <cmath>

#include "audio/SoundBackend.h"
#include "audio/VoiceProcessingSettings.h"
#include "platform/InterfaceText.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/Trace.h"
#include "ui/DialogUnits.h"
#include "ui/SkinPainter.h"
#include "video/capture/CaptureDriverCatalog.h"

namespace {

const char* const kCaption = QT_TRANSLATE_NOOP("kovany", "환경설정 - 화상통신");
const char* const kSpeeds[] = {"33.6 KBps", "56 KBps", "128 KBps", "256 KBps",
                               QT_TRANSLATE_NOOP("kovany", "512 KBps 이상")};
const char* const kSizes[] = {QT_TRANSLATE_NOOP("kovany", "보통 크기"), QT_TRANSLATE_NOOP("kovany", "큰 크기")};
struct SizeEntry {
    int width, height;
};
constexpr SizeEntry kSizeTable[] = {{176, 144}, {352, 288}};
constexpr int kMaxDrivers = 10;
constexpr int kBannerHeight = 27;
// The sound part lies between the voice box and the buttons (dialog units).
constexpr int kSoundPartHeight = 50;
const char* const kServerDevice = QT_TRANSLATE_NOOP("kovany", "%1 (사운드 서버)");
const char* const kDefaultDevice = QT_TRANSLATE_NOOP("kovany", "기본 장치");
constexpr int kMeterPeriodMs = 50;
constexpr double kMeterFloorDb = -60;  // the meter's empty end; its full end is full scale

// A control of the template: its place in dialog units.
struct Place {
    int x, y, width, height;
};

}  // namespace

SettingsDialog::SettingsDialog(QWidget* parent, DriverDescriber describe, SoundDeviceLister listSound)
    : QDialog(parent) {
    setWindowTitle(text::TrQ(kCaption));
    setFont(KoreanFont(12, QFont::Normal, true));
    BuildControls();
    if (!describe) {
        // One look at the devices for the whole list: each description
        // asked of the catalog would open every camera again.
        describe = [drivers = CaptureDriverCatalog::System().Descriptions()](int index, std::string& name) {
            if (index < 0 || index >= static_cast<int>(drivers.size())) return 0;
            name = drivers[std::size_t(index)];
            return 1;
        };
    }
    Load(describe);
    if (!listSound) {
        listSound = [](bool capture) {
            return SoundBackend::Devices(capture ? SoundBackend::Direction::Input : SoundBackend::Direction::Output);
        };
    }
    LoadSoundPart(listSound);
}

void SettingsDialog::BuildControls() {
    DialogUnits du(font());
    setFixedSize(du.Size(248, 249 + kSoundPartHeight));
    auto place = [&du](QWidget* widget, Place p) { widget->setGeometry(du.Rect(p.x, p.y, p.width, p.height)); };
    // Closed combo boxes are one edit line high; the template's height is
    // that of the dropped-down list.
    auto placeCombo = [&du](QComboBox* combo, Place p) {
        combo->setGeometry(du.X(p.x), du.Y(p.y), du.X(p.width), combo->sizeHint().height());
    };
    auto label = [&](const char* text, Place p) {
        auto* l = new QLabel(text::TrQ(text), this);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        place(l, p);
        return l;
    };
    auto icon = [&](int id, Place p) {
        auto* l = new QLabel(this);
        l->setPixmap(QPixmap(QStringLiteral(":/icons/%1.png").arg(id)));
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        place(l, p);
    };

    separator_ = new QFrame(this);
    separator_->setFrameShape(QFrame::HLine);
    separator_->setFrameShadow(QFrame::Sunken);  // laid out under the banner on every resize

    // Both group titles sit on their frame's top edge and hide the line
    // behind them: this one a label, the other the send-video box.
    place(new QGroupBox(this), {3, 33, 241, 49});
    auto* internetTitle = new QLabel(text::TrQ(QT_TRANSLATE_NOOP("kovany", "인터넷 환경 설정")), this);
    internetTitle->setAutoFillBackground(true);
    internetTitle->setGeometry(du.X(13), du.Y(33), internetTitle->sizeHint().width(), du.Y(10));
    label(QT_TRANSLATE_NOOP("kovany", "전송속도:"), {13, 46, 37, 8});
    speedList_ = new QComboBox(this);
    for (const char* speed : kSpeeds) speedList_->addItem(text::TrQ(speed));
    placeCombo(speedList_, {54, 44, 115, 124});
    label(QT_TRANSLATE_NOOP("kovany", "사용자의 인터넷환경에 알맞는 속도를 선택하셔야 원활한 통신이 가능합니다."),
          {53, 62, 184, 16});

    place(new QGroupBox(this), {4, 90, 242, 111});
    sendVideo_ = new QCheckBox(text::TrQ(QT_TRANSLATE_NOOP("kovany", "영상 보내기")), this);
    sendVideo_->setAutoFillBackground(true);
    place(sendVideo_, {14, 90, 60, 10});
    label(QT_TRANSLATE_NOOP("kovany", "드라이버 선택:"), {10, 111, 57, 8});
    driverList_ = new QComboBox(this);
    placeCombo(driverList_, {70, 109, 127, 82});
    label(QT_TRANSLATE_NOOP("kovany", "화질 선택:"), {11, 140, 42, 9});
    quality_ = new QSlider(Qt::Horizontal, this);
    quality_->setTickPosition(QSlider::TicksBelow);
    quality_->setTickInterval(1);
    quality_->setPageStep(1);
    place(quality_, {55, 134, 180, 20});
    icon(135, {41, 152, 20, 20});
    label(QT_TRANSLATE_NOOP("kovany", "빠르게 보내기"), {61, 159, 53, 8});
    icon(136, {159, 153, 20, 20});
    label(QT_TRANSLATE_NOOP("kovany", "선명하게 보내기"), {181, 160, 61, 8});
    label(QT_TRANSLATE_NOOP("kovany", "크기 선택:"), {11, 179, 42, 9});
    sizeList_ = new QComboBox(this);
    sizeList_->setEditable(true);
    sizeList_->setInsertPolicy(QComboBox::NoInsert);
    FitListRowsToFont(*sizeList_);
    for (const char* size : kSizes) sizeList_->addItem(text::TrQ(size));
    placeCombo(sizeList_, {60, 177, 127, 82});

    BuildSoundPart();
    sendVoice_ = new QCheckBox(text::TrQ(QT_TRANSLATE_NOOP("kovany", "음성 보내기")), this);
    sendVoice_->setAutoFillBackground(true);
    place(sendVoice_, {14, 207, 60, 10});

    auto* ok = new QPushButton(text::TrQ(QT_TRANSLATE_NOOP("kovany", "확인")), this);
    ok->setDefault(true);
    place(ok, {133, 229 + kSoundPartHeight, 50, 14});
    auto* cancel = new QPushButton(text::TrQ(QT_TRANSLATE_NOOP("kovany", "취소")), this);
    place(cancel, {187, 229 + kSoundPartHeight, 50, 14});
    connect(ok, &QPushButton::clicked, this, &SettingsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &SettingsDialog::reject);
    connect(sendVideo_, &QCheckBox::clicked, this, [this] { ApplyEnablingRule(); });
    // Labels, boxes and buttons are reached in the template's order; the
    // titles lie over their frames.
    internetTitle->raise();
    sendVideo_->raise();
    sendVoice_->raise();
}

// A group box under the voice box, which sits on its top edge as the video
// box sits on the video group's.
void SettingsDialog::BuildSoundPart() {
    DialogUnits du(font());
    auto place = [&du](QWidget* widget, Place p) { widget->setGeometry(du.Rect(p.x, p.y, p.width, p.height)); };
    auto placeCombo = [&du](QComboBox* combo, Place p) {
        combo->setGeometry(du.X(p.x), du.Y(p.y), du.X(p.width), combo->sizeHint().height());
    };
    auto label = [&](const char* text, Place p) {
        auto* l = new QLabel(text::TrQ(text), this);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        place(l, p);
    };
    place(new QGroupBox(this), {4, 210, 242, 60});
    label(QT_TRANSLATE_NOOP("kovany", "입력 장치:"), {10, 224, 44, 8});
    inputList_ = new QComboBox(this);
    placeCombo(inputList_, {56, 222, 138, 82});
    inputLevel_ = new QProgressBar(this);
    inputLevel_->setRange(0, 100);
    inputLevel_->setTextVisible(false);
    inputLevel_->setValue(0);
    place(inputLevel_, {198, 224, 40, 7});
    label(QT_TRANSLATE_NOOP("kovany", "출력 장치:"), {10, 240, 44, 8});
    outputList_ = new QComboBox(this);
    placeCombo(outputList_, {56, 238, 138, 82});
    echoCancel_ = new QCheckBox(text::TrQ(QT_TRANSLATE_NOOP("kovany", "에코 제거")), this);
    place(echoCancel_, {56, 254, 60, 10});
    noiseSuppress_ = new QCheckBox(text::TrQ(QT_TRANSLATE_NOOP("kovany", "잡음 제거")), this);
    place(noiseSuppress_, {124, 254, 60, 10});
    connect(inputList_, qOverload<int>(&QComboBox::activated), this, [this] { MeasureChosenInput(); });
    meterTimer_.setInterval(kMeterPeriodMs);
    connect(&meterTimer_, &QTimer::timeout, this, [this] { ShowInputLevel(); });
}

// ALSA's default is stored as the empty name, as the settings always had
// it; a stored device that is not offered now (unplugged, or a WAV file)
// stays in the list, so OK does not lose it.
void SettingsDialog::LoadSoundPart(const SoundDeviceLister& listSound) {
    DialogUnits du(font());
    struct Choice {
        QComboBox* list;
        bool capture;
        const char* key;
    };
    for (const Choice& choice : {Choice{inputList_, true, "InputDevice"}, Choice{outputList_, false, "OutputDevice"}}) {
        std::string stored;
        SettingsStore::ReadText(settings::kAudioInfo, choice.key, stored);
        if (stored == "default") stored.clear();
        for (const SoundDevice& device : listSound(choice.capture)) {
            const std::string name = device.name == "default" ? std::string() : device.name;
            QString text = QString::fromStdString(device.description.empty() ? device.name : device.description);
            // ALSA describes its default by what it plays through now, in English.
            if (name.empty()) text = text::TrQ(kDefaultDevice);
            if (device.soundServer) text = text::TrQ(kServerDevice).arg(text);
            if (choice.list->findData(QString::fromStdString(name)) < 0) {
                choice.list->addItem(text, QString::fromStdString(name));
            }
        }
        if (choice.list->findData(QString::fromStdString(stored)) < 0) {
            choice.list->addItem(QString::fromStdString(stored), QString::fromStdString(stored));
        }
        choice.list->setCurrentIndex(choice.list->findData(QString::fromStdString(stored)));
        // The box is narrow; its list shows the devices' whole names.
        choice.list->view()->setMinimumWidth(choice.list->view()->sizeHintForColumn(0) + du.X(8));
    }
    VoiceProcessor::Options processing = voice_processing_settings::Read();
    echoCancel_->setChecked(processing.echoCancel);
    noiseSuppress_->setChecked(processing.noiseSuppress);
}

void SettingsDialog::MeasureChosenInput() {
    std::string error;
    if (!meter_.Start(inputList_->currentData().toString().toStdString(), &error)) {
        trace::Line("settings: no level meter: %s", error.c_str());
    }
    ShowInputLevel();
}

void SettingsDialog::ShowInputLevel() {
    const int peak = meter_.Peak();
    double db = peak > 0 ? 20 * std::log10(peak / 32767.0) : kMeterFloorDb;
    inputLevel_->setValue(int(std::lround(std::clamp((db - kMeterFloorDb) / -kMeterFloorDb, 0.0, 1.0) * 100)));
}

void SettingsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    MeasureChosenInput();
    meterTimer_.start();
}

void SettingsDialog::hideEvent(QHideEvent* event) {
    meterTimer_.stop();
    meter_.Stop();
    QDialog::hideEvent(event);
}

void SettingsDialog::Load(const DriverDescriber& describe) {
    bannerLeft_.LoadResourceBitmap(kBannerLeft);
    bannerRight_.LoadResourceBitmap(kBannerRight);
    bannerMiddle_.LoadResourceBitmap(kBannerMiddle);
    quality_->setRange(0, 10);

    std::string storedDriver;
    SettingsStore::ReadText(settings::kUserInfo, "CAPTUREDRIVER", storedDriver);
    // The list sorts itself; the stored driver is matched byte for byte.
    QString selected;
    QStringList names;
    for (int index = 0; index < kMaxDrivers; ++index) {
        std::string name;
        if (!describe(index, name)) continue;
        names << QString::fromStdString(name);
        if (!storedDriver.empty() && name == storedDriver) selected = QString::fromStdString(name);
    }
    names.sort();
    driverList_->addItems(names);
    driverList_->setCurrentIndex(selected.isEmpty() ? -1 : driverList_->findText(selected, Qt::MatchExactly));

    quality_->setValue(SettingsStore::ReadNumber(settings::kUserInfo, "VideoQuality"));
    sendVideo_->setChecked(SettingsStore::ReadNumber(settings::kUserInfo, "UseVideo") == 0);
    ApplyEnablingRule();
    sendVoice_->setChecked(SettingsStore::ReadNumber(settings::kUserInfo, "UseAudio") == 0);
    // An index outside a list leaves it without a selection.
    int speed = SettingsStore::ReadNumber(settings::kNetworkInfo, "InternetSpeed");
    speedList_->setCurrentIndex(speed >= 0 && speed < speedList_->count() ? speed : -1);
    int size = SettingsStore::ReadNumber(settings::kSizeInfo, "ImageSize");
    sizeList_->setCurrentIndex(size >= 0 && size < sizeList_->count() ? size : -1);
    if (sizeList_->currentIndex() < 0) sizeList_->setEditText(QString());
}

void SettingsDialog::ApplyEnablingRule() {
    bool on = sendVideo_->isChecked();
    quality_->setEnabled(on);
    driverList_->setEnabled(on);
    sizeList_->setEnabled(on);
}

// The size box is editable: only text that names an entry selects it.
int SettingsDialog::SelectedIndex(const QComboBox& list) const {
    if (list.isEditable()) return list.findText(list.currentText(), Qt::MatchExactly);
    return list.currentIndex();
}

// A list without a selection stores its first entry, so the stored
// indexes always name an entry of the speed and size tables.
void SettingsDialog::accept() {
    SettingsStore::WriteNumber(settings::kNetworkInfo, "InternetSpeed", std::max(0, SelectedIndex(*speedList_)));
    SettingsStore::WriteNumber(settings::kUserInfo, "UseAudio", sendVoice_->isChecked() ? 0 : 1);
    SettingsStore::WriteNumber(settings::kUserInfo, "UseVideo", sendVideo_->isChecked() ? 0 : 1);
    if (driverList_->currentIndex() >= 0) {
        SettingsStore::WriteText(settings::kUserInfo, "CAPTUREDRIVER", driverList_->currentText().toStdString());
    }
    int size = std::max(0, SelectedIndex(*sizeList_));
    SettingsStore::WriteNumber(settings::kUserInfo, "ImageWidth", kSizeTable[size].width);
    SettingsStore::WriteNumber(settings::kUserInfo, "ImageHeight", kSizeTable[size].height);
    SettingsStore::WriteNumber(settings::kSizeInfo, "ImageSize", size);
    SettingsStore::WriteNumber(settings::kUserInfo, "VideoQuality", quality_->value());
    SettingsStore::WriteText(settings::kAudioInfo, "InputDevice", inputList_->currentData().toString().toStdString());
    SettingsStore::WriteText(settings::kAudioInfo, "OutputDevice", outputList_->currentData().toString().toStdString());
    voice_processing_settings::Write({echoCancel_->isChecked(), noiseSuppress_->isChecked()});
    SettingsStore::WriteNumber(settings::kUserInfo, "RunCount", 1);
    QDialog::accept();
}

int SettingsDialog::Run(QWidget* parent) {
    bool yes = false;
    if (IsUnattended(&yes)) {
        trace::Line("settings dialog %s", yes ? "confirmed" : "cancelled");
        if (!yes) return kCancel;
        SettingsDialog dialog;
        dialog.accept();
        return kOk;
    }
    SettingsDialog dialog(parent);
    return dialog.exec() == QDialog::Accepted ? kOk : kCancel;
}

void SettingsDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    int bannerHeight = bannerLeft_.Header() ? bannerLeft_.Header()->biHeight : kBannerHeight;
    separator_->setGeometry(0, bannerHeight, width(), 2);
}

void SettingsDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    int w = width();
    auto own = [](const DibBuffer& b) {
        const BitmapInfoHeader* h = b.Header();
        return h ? DibRect{0, 0, h->biWidth, h->biHeight} : DibRect{0, 0, 0, 0};
    };
    DibRect left = own(bannerLeft_), right = own(bannerRight_), middle = own(bannerMiddle_);
    bannerLeft_.StretchDIBits(painter, left, left, 0);
    bannerMiddle_.StretchDIBits(painter, {left.right, 0, w - right.right, middle.bottom}, middle, 0);
    bannerRight_.StretchDIBits(painter, {w - right.right, 0, w, right.bottom}, right, 0);
}
