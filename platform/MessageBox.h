#pragma once
// Message boxes without an owner window, with the system's fixed texts and
// captions. ShowMessageBox runs a nested event loop, as the platform's did:
// window messages go on being handled while a box is open.
//
// Tests install an answerer that sees each box and answers it. With the
// environment variable KOVANY_MESSAGE_ANSWER set to "yes" or "no" no box is
// shown: each is written to standard error and answered (OK, or the given
// answer to a question), so the program can run unattended. With "wait" the
// same, except that a question which can be answered from outside (it was
// shown with a hook) waits until it is.

#include <functional>
#include <string>

enum class MessageIcon { Error, Information, None };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct MessageBoxRequest {
    std::string text;     // UTF-8
    std::string caption;  // UTF-8
    MessageIcon icon;
    MessageButtons buttons;
};

using MessageBoxAnswerer = std::function<MessageAnswer(const MessageBoxRequest&)>;

// Lets another part of the program answer a box while it is open, as the
// user would (a script through the command socket). ShowMessageBox attaches
// its box to the hook for as long as the box is open.
class MessageBoxHook {
  public:
    // Ends the open box with `answer`; 0 when no box is open.
    int Answer(MessageAnswer answer);
    bool IsOpen() const { return static_cast<bool>(end_); }

    // For ShowMessageBox: how to end the box now open (nothing: none is
    // open); returns what was attached before, to restore when it ends.
    std::function<void(MessageAnswer)> Attach(std::function<void(MessageAnswer)> end) {
        std::swap(end_, end);
        return end;
    }

  private:
    std::function<void(MessageAnswer)> end_;
};

MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                             MessageButtons buttons = MessageButtons::Ok, MessageBoxHook* hook = nullptr);

// Whether boxes and dialogs are answered unattended (KOVANY_MESSAGE_ANSWER
// set), and whether questions are then answered yes.
bool IsUnattended(bool* answersYes = nullptr);

// Replaces how boxes are answered (an empty function restores real boxes).
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);
