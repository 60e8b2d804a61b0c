#include "platform/ShownWindowTrace.h"

#include <QAbstractButton>
#include <QEvent>
#include <QStringList>
#include <QWidget>

#include "platform/Trace.h"

namespace {

class ShownWindowWatcher : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow()) return false;
        QStringList buttons;
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (!button->text().isEmpty() && !button->isHidden()) buttons << button->text();
        }
        trace::Line("window shown [%s] buttons: %s", window->windowTitle().toUtf8().constData(),
                    buttons.join(QStringLiteral(" | ")).toUtf8().constData());
        return false;
    }
};

}  // namespace

namespace trace {

void WatchShownWindows(QObject* application) {
    if (Enabled()) application->installEventFilter(new ShownWindowWatcher(application));
}

}  // namespace trace
