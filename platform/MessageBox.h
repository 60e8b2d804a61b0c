#pragma once
// Message boxes without an owner window, with the system's fixed texts and
// captions. ShowMessageBox runs a nested event loop, as the platform's did:
// window messages go on being handled while a box is open.
//
// Tests install an answerer that sees each box and answers it. With the
// environment variable KOVANY_MESSAGE_ANSWER set to "yes" or "no" no box is
// shown: each is written to standard error and answered (OK, or the given
// answer to a question), so the program can run unattended.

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

MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                             MessageButtons buttons = MessageButtons::Ok);

// Whether boxes and dialogs are answered unattended (KOVANY_MESSAGE_ANSWER
// set), and whether questions are then answered yes.
bool IsUnattended(bool* answersYes = nullptr);

// Replaces how boxes are answered (an empty function restores real boxes).
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);
