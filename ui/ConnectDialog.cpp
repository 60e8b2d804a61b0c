#include "ui/ConnectDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/InterfaceText.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "ui/DialogUnits.h"
#include "ui/SkinPainter.h"

namespace {

const char* const kCaption = QT_TRANSLATE_NOOP("kovany", "통신접속");
const char* const kEmptyAddress = QT_TRANSLATE_NOOP("kovany", "주소가 비어있습니다.");
const char* const kErrorCaption = QT_TRANSLATE_NOOP("kovany", "에러!");

std::string ValueName(int index) {
    char name[24];
    std::snprintf(name, sizeof name, "Address%02d", index);
    return name;
}

}  // namespace

ConnectDialog::ConnectDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(text::TrQ(kCaption));
    setFont(KoreanFont(12, QFont::Normal));
    DialogUnits du(font());
    setFixedSize(du.Size(159, 55));

    auto* label = new QLabel(text::TrQ(QT_TRANSLATE_NOOP("kovany", "연결 번호 :")), this);
    label->setGeometry(du.Rect(6, 10, 35, 8));
    addressList_ = new QComboBox(this);
    addressList_->setEditable(true);
    addressList_->setInsertPolicy(QComboBox::NoInsert);
    // What the user types is what is dialled: a completion written into the
    // field would turn a prefix of an address called before into that
    // address, and take the first Return for itself. The list stays to pick from.
    addressList_->setCompleter(nullptr);
    FitListRowsToFont(*addressList_);
    addressList_->setMaxVisibleItems(kMaxLoaded);
    // Closed, the list is one edit line high; 120 units is its dropped height.
    addressList_->setGeometry(du.X(45), du.Y(8), du.X(108), addressList_->sizeHint().height());
    connectButton_ = new QPushButton(text::TrQ(QT_TRANSLATE_NOOP("kovany", "접속")), this);
    connectButton_->setGeometry(du.Rect(26, 35, 50, 14));
    connectButton_->setDefault(true);
    auto* cancel = new QPushButton(text::TrQ(QT_TRANSLATE_NOOP("kovany", "취소")), this);
    cancel->setGeometry(du.Rect(78, 35, 50, 14));
    cancel->setAutoDefault(false);
    connect(connectButton_, &QPushButton::clicked, this, &ConnectDialog::Save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    Load();
}

void ConnectDialog::Load() {
    for (int index = 0; index < kMaxLoaded; ++index) {
        std::string address;
        if (!SettingsStore::ReadText(settings::kCallInfo, ValueName(index).c_str(), address)) break;
        // Spaces around an address stored by an older copy are no part of it.
        QString trimmed = QString::fromStdString(address).trimmed();
        if (trimmed.isEmpty()) break;
        if (addressList_->findText(trimmed, Qt::MatchFixedString) < 0) addressList_->addItem(trimmed);
    }
    addressList_->setCurrentIndex(addressList_->count() > 0 ? 0 : -1);
    // Typing replaces the most recent address shown.
    addressList_->lineEdit()->selectAll();
    addressList_->setFocus();
}

void ConnectDialog::Save() {
    QString typed = addressList_->currentText().trimmed();
    address_ = typed.toStdString();
    if (address_.empty()) {
        ShowMessageBox(text::Tr(kEmptyAddress), text::Tr(kErrorCaption), MessageIcon::Error);
        done(kConnect);
        return;
    }
    // The same address in other letter case gives up its place.
    int older = addressList_->findText(typed, Qt::MatchFixedString);
    if (older >= 0) addressList_->removeItem(older);
    addressList_->insertItem(0, typed);
    SettingsStore::DeleteSection(settings::kCallInfo);
    for (int i = 0; i < addressList_->count(); ++i) {
        SettingsStore::WriteText(settings::kCallInfo, ValueName(i).c_str(), addressList_->itemText(i).toStdString());
    }
    done(kConnect);
}

int ConnectDialog::DoModal() {
    bool yes = false;
    if (IsUnattended(&yes)) return kCancel;
    return exec() == kConnect ? kConnect : kCancel;
}
