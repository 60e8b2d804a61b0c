#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/Trace.h"

namespace {

MessageBoxAnswerer& Answerer() {
    static MessageBoxAnswerer answerer;
    return answerer;
}

// The boxes OpenMessageBox has open, by id (ids grow, so the map is in
// opening order). UI thread only.
struct OpenBox {
    MessageBoxRequest request;
    MessageBoxAnswered onAnswer;
    QPointer<QMessageBox> widget;  // null for a box answered by the answerer or unattended
};

std::map<int, OpenBox>& OpenBoxes() {
    static std::map<int, OpenBox> boxes;
    return boxes;
}

// What a box answers: OK when that is its only button, else yes or no.
MessageAnswer AnswerOf(const MessageBoxRequest& request, bool yes) {
    if (request.buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    return yes ? MessageAnswer::Yes : MessageAnswer::No;
}

MessageAnswer AnswerUnattended(const MessageBoxRequest& request, bool yes) {
    std::fprintf(stderr, "kovany-phone: message box [%s] %s\n", request.caption.c_str(), request.text.c_str());
    return AnswerOf(request, yes);
}

// "wait": questions of OpenMessageBox stay open until answered from outside.
bool QuestionsWait() {
    const char* answer = std::getenv("KOVANY_MESSAGE_ANSWER");
    return answer && std::strcmp(answer, "wait") == 0;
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

// A box's text may hold what a peer sent (a caller's name): it is shown as
// the characters it is, never read as markup.
QMessageBox* MakeBox(const MessageBoxRequest& request) {
    trace::Line("message box [%s] %s", request.caption.c_str(), request.text.c_str());
    auto* box = new QMessageBox(
        BoxIcon(request.icon), QString::fromStdString(request.caption), QString::fromStdString(request.text),
        request.buttons == MessageButtons::Ok ? QMessageBox::Ok : (QMessageBox::Yes | QMessageBox::No));
    box->setTextFormat(Qt::PlainText);
    return box;
}

MessageAnswer ShowReal(const MessageBoxRequest& request) {
    QMessageBox* box = MakeBox(request);
    int result = box->exec();
    delete box;
    return AnswerOf(request, result == QMessageBox::Yes);
}

// Takes the box off the list first, so that nothing reaches its owner twice.
OpenBox TakeBox(int id) {
    auto found = OpenBoxes().find(id);
    if (found == OpenBoxes().end()) return {};
    OpenBox box = std::move(found->second);
    OpenBoxes().erase(found);
    if (box.widget) {
        box.widget->hide();  // off the screen at once, deleted from the event loop
        box.widget->deleteLater();
    }
    return box;
}

void Deliver(int id, MessageAnswer answer) {
    OpenBox box = TakeBox(id);  // without a callback when closed meanwhile
    if (box.onAnswer) box.onAnswer(answer);
}

// The answer goes through the event loop, so it never runs inside the call
// that opened the box.
void DeliverLater(int id, MessageAnswer answer) {
    QTimer::singleShot(0, QCoreApplication::instance(), [id, answer] { Deliver(id, answer); });
}

}  // namespace

MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                             MessageButtons buttons) {
    MessageBoxRequest request{text, caption, icon, buttons};
    if (Answerer()) return Answerer()(request).value_or(AnswerOf(request, false));
    bool yes = false;
    if (IsUnattended(&yes)) return AnswerUnattended(request, yes);
    return ShowReal(request);
}

MessageBoxHandle OpenMessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                                MessageButtons buttons, MessageBoxAnswered onAnswer) {
    static int lastId = 0;
    int id = ++lastId;
    OpenBox& box = OpenBoxes()[id];
    box.request = MessageBoxRequest{text, caption, icon, buttons};
    box.onAnswer = std::move(onAnswer);
    bool yes = false;
    if (Answerer()) {
        if (auto answer = Answerer()(box.request)) DeliverLater(id, *answer);
    } else if (IsUnattended(&yes)) {
        MessageAnswer answer = AnswerUnattended(box.request, yes);
        if (buttons == MessageButtons::Ok || !QuestionsWait()) DeliverLater(id, answer);
    } else {
        // No owner and no modality: every window stays usable while it is open.
        box.widget = MakeBox(box.request);
        box.widget->setWindowModality(Qt::NonModal);
        MessageBoxRequest request = box.request;
        QObject::connect(box.widget.data(), &QMessageBox::finished,
                         [id, request](int result) { Deliver(id, AnswerOf(request, result == QMessageBox::Yes)); });
        box.widget->show();
        trace::Line("message box shown %dx%d", box.widget->width(), box.widget->height());
    }
    return MessageBoxHandle(id);
}

void OpenNotice(const std::string& text, const std::string& caption, MessageIcon icon) {
    MessageBoxHandle handle = OpenMessageBox(text, caption, icon, MessageButtons::Ok, {});
    handle.Release();
}

MessageBoxHandle& MessageBoxHandle::operator=(MessageBoxHandle&& other) noexcept {
    if (this != &other) {
        Close();
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

bool MessageBoxHandle::IsOpen() const { return id_ != 0 && OpenBoxes().count(id_) != 0; }

bool MessageBoxHandle::Answer(MessageAnswer answer) {
    if (!IsOpen()) return false;
    Deliver(id_, answer);
    return true;
}

void MessageBoxHandle::Close() {
    if (id_ != 0) TakeBox(id_);
    id_ = 0;
}

bool IsUnattended(bool* answersYes) {
    const char* answer = std::getenv("KOVANY_MESSAGE_ANSWER");
    if (!answer || !*answer) return false;
    if (answersYes) *answersYes = std::strcmp(answer, "no") != 0;
    return true;
}

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) { Answerer() = std::move(answerer); }

std::vector<MessageBoxRequest> OpenMessageBoxes() {
    std::vector<MessageBoxRequest> open;
    for (const auto& [id, box] : OpenBoxes()) open.push_back(box.request);
    return open;
}

bool AnswerOpenMessageBox(std::size_t index, MessageAnswer answer) {
    if (index >= OpenBoxes().size()) return false;
    Deliver(std::next(OpenBoxes().begin(), static_cast<long>(index))->first, answer);
    return true;
}
