#include "platform/MessageBox.h"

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

MessageAnswer AnswerUnattended(const MessageBoxRequest& request, bool yes) {
    std::fprintf(stderr, "kovany-phone: message box [%s] %s\n", request.caption.c_str(), request.text.c_str());
    if (request.buttons == MessageButtons::Ok) return MessageAnswer::Ok;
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

MessageAnswer ShowReal(const MessageBoxRequest& request) {
    QMessageBox box(BoxIcon(request.icon), QString::fromStdString(request.caption),
                    QString::fromStdString(request.text),
                    request.buttons == MessageButtons::Ok ? QMessageBox::Ok : (QMessageBox::Yes | QMessageBox::No));
    int result = box.exec();
    if (request.buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    return result == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

}  // namespace

MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                             MessageButtons buttons) {
    MessageBoxRequest request{text, caption, icon, buttons};
    if (Answerer()) return Answerer()(request);
    bool yes = false;
    if (IsUnattended(&yes)) return AnswerUnattended(request, yes);
    return ShowReal(request);
}

bool IsUnattended(bool* answersYes) {
    const char* answer = std::getenv("KOVANY_MESSAGE_ANSWER");
    if (!answer || !*answer) return false;
    if (answersYes) *answersYes = std::strcmp(answer, "no") != 0;
    return true;
}

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) { Answerer() = std::move(answerer); }
