#include "platform/MessageBox.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

MessageBoxAnswerer& Answerer() {
    static MessageBoxAnswerer answerer;
    return answerer;
}

// An answer given through a hook while the box is open; wake ends the
// box's own wait.
struct OutsideAnswer {
    bool given = false;
    MessageAnswer answer = MessageAnswer::Ok;
    std::function<void()> wake;
};

// Attaches one box to its hook for the box's life, and puts back what an
// enclosing box of the same hook had attached.
class HookScope {
  public:
    HookScope(MessageBoxHook* hook, OutsideAnswer& outside) : hook_(hook) {
        if (!hook_) return;
        previous_ = hook_->Attach([&outside](MessageAnswer answer) {
            outside.given = true;
            outside.answer = answer;
            if (outside.wake) outside.wake();
        });
    }
    ~HookScope() {
        if (hook_) hook_->Attach(std::move(previous_));
    }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;

  private:
    MessageBoxHook* hook_;
    std::function<void(MessageAnswer)> previous_;
};

void WriteToStandardError(const MessageBoxRequest& request) {
    std::fprintf(stderr, "kovany-phone: message box [%s] %s\n", request.caption.c_str(), request.text.c_str());
}

bool QuestionsWait() {
    const char* answer = std::getenv("KOVANY_MESSAGE_ANSWER");
    return answer && std::strcmp(answer, "wait") == 0;
}

MessageAnswer AnswerUnattended(const MessageBoxRequest& request, bool yes, MessageBoxHook* hook,
                               OutsideAnswer& outside) {
    WriteToStandardError(request);
    if (request.buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    if (hook && QuestionsWait()) {
        QEventLoop loop;
        outside.wake = [&loop] { loop.quit(); };
        loop.exec();
        outside.wake = nullptr;
        return outside.answer;
    }
    return yes ? MessageAnswer::Yes : MessageAnswer::No;
}

QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

MessageAnswer ShowReal(const MessageBoxRequest& request, OutsideAnswer& outside) {
    QMessageBox box(BoxIcon(request.icon), QString::fromStdString(request.caption),
                    QString::fromStdString(request.text),
                    request.buttons == MessageButtons::Ok ? QMessageBox::Ok : (QMessageBox::Yes | QMessageBox::No));
    outside.wake = [&box] { box.done(0); };
    int result = box.exec();
    outside.wake = nullptr;
    if (outside.given) return outside.answer;
    if (request.buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    return result == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

}  // namespace

int MessageBoxHook::Answer(MessageAnswer answer) {
    if (!end_) return 0;
    end_(answer);
    return 1;
}

MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                             MessageButtons buttons, MessageBoxHook* hook) {
    MessageBoxRequest request{text, caption, icon, buttons};
    OutsideAnswer outside;
    HookScope scope(hook, outside);
    if (Answerer()) {
        // A test's answerer may answer through the hook while it runs.
        MessageAnswer answer = Answerer()(request);
        return outside.given ? outside.answer : answer;
    }
    bool yes = false;
    if (IsUnattended(&yes)) return AnswerUnattended(request, yes, hook, outside);
    return ShowReal(request, outside);
}

bool IsUnattended(bool* answersYes) {
    const char* answer = std::getenv("KOVANY_MESSAGE_ANSWER");
    if (!answer || !*answer) return false;
    if (answersYes) *answersYes = std::strcmp(answer, "no") != 0;
    return true;
}

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) { Answerer() = std::move(answerer); }
