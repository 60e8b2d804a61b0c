#pragma once
// Message boxes without an owner window, with the system's fixed texts and
// captions.
//
// OpenMessageBox shows a box and returns at once: no window is blocked while
// it is open, and its answer arrives later on the UI thread, from the event
// loop, never inside the call that opened it. ShowMessageBox waits for the
// answer in a nested event loop (window messages go on being handled
// meanwhile); it is kept for the questions whose answer the caller needs
// before it can go on.
//
// Tests install an answerer that sees each box and answers it, or leaves an
// opened box open (no answer) to answer it later with AnswerOpenMessageBox.
// With the environment variable KOVANY_MESSAGE_ANSWER set to "yes" or "no"
// no box is shown: each is written to standard error and answered (OK, or
// the given answer to a question), so the program can run unattended. With
// "wait" the same, except that a question opened with OpenMessageBox stays
// open until it is answered from outside (MessageBoxHandle::Answer, as a
// script does through the command socket). With the trace on, every box is
// one trace line.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class MessageIcon { Error, Information, None };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct MessageBoxRequest {
    std::string text;     // UTF-8
    std::string caption;  // UTF-8
    MessageIcon icon;
    MessageButtons buttons;
};

// An answer, or none: a box opened with OpenMessageBox then stays open.
using MessageBoxAnswerer = std::function<std::optional<MessageAnswer>(const MessageBoxRequest&)>;
using MessageBoxAnswered = std::function<void(MessageAnswer)>;

MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                             MessageButtons buttons = MessageButtons::Ok);

// One box opened by OpenMessageBox. Closing the handle (or destroying it)
// takes the box off the screen without an answer: onAnswer never runs after
// that, so an owner that goes away first is never called back.
class MessageBoxHandle {
  public:
    MessageBoxHandle() = default;
    explicit MessageBoxHandle(int id) : id_(id) {}
    ~MessageBoxHandle() { Close(); }
    MessageBoxHandle(MessageBoxHandle&& other) noexcept : id_(other.id_) { other.id_ = 0; }
    MessageBoxHandle& operator=(MessageBoxHandle&& other) noexcept;
    MessageBoxHandle(const MessageBoxHandle&) = delete;
    MessageBoxHandle& operator=(const MessageBoxHandle&) = delete;

    bool IsOpen() const;
    void Close();
    // Answers the open box as the user would; false when it is not open.
    bool Answer(MessageAnswer answer);
    // Lets the box live on by itself, answered or closed by the user only.
    void Release() { id_ = 0; }

  private:
    int id_ = 0;  // 0: no box
};

MessageBoxHandle OpenMessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                                MessageButtons buttons, MessageBoxAnswered onAnswer);
// A notice nobody waits for: it stays until the user closes it.
void OpenNotice(const std::string& text, const std::string& caption, MessageIcon icon);

// Whether boxes and dialogs are answered unattended (KOVANY_MESSAGE_ANSWER
// set), and whether questions are then answered yes.
bool IsUnattended(bool* answersYes = nullptr);

// Replaces how boxes are answered (an empty function restores real boxes).
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);
// The boxes opened with OpenMessageBox or OpenNotice that are open now,
// oldest first; and answering one of them (false when there is none).
std::vector<MessageBoxRequest> OpenMessageBoxes();
bool AnswerOpenMessageBox(std::size_t index, MessageAnswer answer);
