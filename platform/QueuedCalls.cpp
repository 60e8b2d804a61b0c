#include "platform/QueuedCalls.h"

#include <QCoreApplication>
#include <QThread>

#include "platform/HandedOverEvent.h"

namespace {
const QEvent::Type kCall = static_cast<QEvent::Type>(QEvent::registerEventType());
using CallEvent = HandedOverEvent<std::function<void()>>;
}  // namespace

QueuedCalls& QueuedCalls::Application() {
    // Made once and never destroyed: calls may be queued until the process
    // ends, from whichever thread asks first.
    static QueuedCalls* const calls = [] {
        auto* made = new QueuedCalls;
        made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return *calls;
}

void QueuedCalls::Queue(std::function<void()> fn) {
    QCoreApplication::postEvent(this, new CallEvent(kCall, std::move(fn)));
}

void QueuedCalls::Run(std::function<void()> fn) {
    if (QThread::currentThread() == thread()) {
        fn();
    } else {
        Queue(std::move(fn));
    }
}

bool QueuedCalls::event(QEvent* event) {
    if (event->type() != kCall) return QObject::event(event);
    static_cast<CallEvent*>(event)->Take()();
    return true;
}
