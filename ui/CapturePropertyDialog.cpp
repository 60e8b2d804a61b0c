#include "ui/CapturePropertyDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

#include "platform/InterfaceText.h"
#include "platform/MessageBox.h"
#include "ui/SkinPainter.h"

namespace {

QString Title(int kind) {
    switch (kind) {
        case 1:
            return text::TrQ(QT_TRANSLATE_NOOP("kovany", "비디오 소스"));
        case 2:
            return text::TrQ(QT_TRANSLATE_NOOP("kovany", "비디오 화면"));
        default:
            return text::TrQ(QT_TRANSLATE_NOOP("kovany", "비디오 형식"));
    }
}

QString SizeText(const FrameSize& size) { return QStringLiteral("%1 × %2").arg(size.width).arg(size.height); }

}  // namespace

int CapturePropertyDialog::Show(const CaptureProperties& properties, FrameSize& chosen) {
    if (IsUnattended()) {
        std::fprintf(stderr, "[%s] %s: %d x %d (unchanged)\n", Title(properties.kind).toUtf8().constData(),
                     properties.driver.c_str(), properties.current.width, properties.current.height);
        return 0;
    }
    QDialog dialog;
    dialog.setWindowTitle(Title(properties.kind));
    dialog.setFont(SkinFont(0));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout();
    // The details are the driver's and the device's own words: plain text.
    auto plainLabel = [](const QString& text) {
        auto* label = new QLabel(text);
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    for (const DriverDetail& detail : properties.details) {
        form->addRow(plainLabel(text::TrQ(detail.first.c_str())), plainLabel(QString::fromStdString(detail.second)));
    }
    auto* sizes = new QComboBox();
    for (const FrameSize& size : properties.sizes) {
        sizes->addItem(SizeText(size));
        if (size == properties.current) sizes->setCurrentIndex(sizes->count() - 1);
    }
    form->addRow(text::TrQ(QT_TRANSLATE_NOOP("kovany", "화상 크기")), sizes);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted || sizes->currentIndex() < 0) return 0;
    chosen = properties.sizes[static_cast<std::size_t>(sizes->currentIndex())];
    return 1;
}
