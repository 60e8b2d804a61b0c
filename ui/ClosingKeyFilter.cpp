#include "ui/ClosingKeyFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

ClosingKeyFilter::ClosingKeyFilter(QWidget& window) : window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
}

ClosingKeyFilter::~ClosingKeyFilter() { QCoreApplication::instance()->removeEventFilter(this); }

bool ClosingKeyFilter::IsClosingKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

bool ClosingKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    if (!IsClosingKey(static_cast<QKeyEvent*>(event)->key())) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &window_) return false;
    event->accept();
    return true;
}
