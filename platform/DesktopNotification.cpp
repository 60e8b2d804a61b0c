#include "platform/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "platform/Trace.h"

namespace {

const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";
const char* const kInterface = "org.freedesktop.Notifications";
constexpr std::uint8_t kUrgencyCritical = 2;  // stays until closed, over full-screen windows
constexpr std::int32_t kNeverExpires = 0;

QDBusMessage Call(const char* method) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                          QString::fromLatin1(kInterface), QString::fromLatin1(method));
}

}  // namespace

void DesktopNotification::Show(const QString& summary, const QString& body) {
    Close();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage notify = Call("Notify");
    QVariantMap hints;
    hints[QStringLiteral("urgency")] = QVariant::fromValue(kUrgencyCritical);
    hints[QStringLiteral("desktop-entry")] = QStringLiteral("kovany-phone");
    hints[QStringLiteral("category")] = QStringLiteral("call.incoming");
    notify << QStringLiteral("Kovany Video Phone") << std::uint32_t(0) << QStringLiteral("kovany-phone") << summary
           << body.toHtmlEscaped() << QStringList() << hints << kNeverExpires;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify), this);
    int generation = ++generation_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        QDBusPendingReply<std::uint32_t> reply = *watcher;
        if (reply.isError()) {
            trace::Line("notification not shown (%s)", reply.error().message().toUtf8().constData());
            return;
        }
        if (generation != generation_) {
            CloseById(reply.value());  // closed before the service answered
            return;
        }
        shownId_ = reply.value();
        trace::Line("notification %u shown", shownId_);
    });
}

void DesktopNotification::Close() {
    ++generation_;
    if (shownId_ == 0) return;
    CloseById(shownId_);
    shownId_ = 0;
}

void DesktopNotification::CloseById(std::uint32_t id) {
    QDBusMessage close = Call("CloseNotification");
    close << id;
    QDBusConnection::sessionBus().asyncCall(close);
    trace::Line("notification %u closed", id);
}
