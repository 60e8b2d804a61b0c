#include "platform/MessageTarget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <mutex>

#include "platform/Event.h"
#include "platform/HandedOverEvent.h"

namespace {

const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kSentMessage = static_cast<QEvent::Type>(QEvent::registerEventType());

// What a worker's Send and the UI thread's handler share. The worker may give
// up before the handler starts (abandoned), never after.
struct SendState {
    std::mutex lock;
    bool started = false;    // guarded by lock
    bool abandoned = false;  // guarded by lock
    long result = 0;         // written by the handler before done is set
    Event done;
};

struct Message {
    unsigned message;
    WParam wParam;
    LParam lParam;
    std::shared_ptr<SendState> state;  // Send only
};
using MessageEvent = HandedOverEvent<Message>;

}  // namespace

class MessageTarget::Receiver : public QObject {
  public:
    explicit Receiver(MessageTarget* target) : target_(target) {}

  protected:
    bool event(QEvent* e) override {
        if (e->type() == kPostedMessage) {
            const Message& m = static_cast<MessageEvent*>(e)->Take();
            target_->OnMessage(m.message, m.wParam, m.lParam);
            return true;
        }
        if (e->type() == kSentMessage) {
            const Message& m = static_cast<MessageEvent*>(e)->Take();
            {
                std::lock_guard<std::mutex> guard(m.state->lock);
                if (m.state->abandoned) return true;
                m.state->started = true;
            }
            m.state->result = target_->OnMessage(m.message, m.wParam, m.lParam);
            m.state->done.Set();
            return true;
        }
        return QObject::event(e);
    }

  private:
    MessageTarget* target_;
};

MessageTarget::MessageTarget() : receiver_(std::make_unique<Receiver>(this)) {}

MessageTarget::~MessageTarget() = default;

bool MessageTarget::OnOwnThread() const { return QThread::currentThread() == receiver_->thread(); }

void MessageTarget::Post(unsigned message, WParam wParam, LParam lParam) {
    QCoreApplication::postEvent(receiver_.get(), new MessageEvent(kPostedMessage, {message, wParam, lParam, nullptr}));
}

long MessageTarget::Send(unsigned message, WParam wParam, LParam lParam, const Event* giveUp) {
    if (OnOwnThread()) return OnMessage(message, wParam, lParam);
    auto state = std::make_shared<SendState>();
    QCoreApplication::postEvent(receiver_.get(), new MessageEvent(kSentMessage, {message, wParam, lParam, state}));
    if (!giveUp) {
        state->done.Wait();
        return state->result;
    }
    if (Event::WaitAny({&state->done, giveUp}) == 0) return state->result;
    std::lock_guard<std::mutex> guard(state->lock);
    // A handler that has already started runs on the UI thread, the only
    // thread that releases what the message points to; it may be the very
    // handler that is stopping this worker, so do not wait for it.
    if (!state->started) state->abandoned = true;
    return 0;
}
