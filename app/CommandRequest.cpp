#include "app/CommandRequest.h"

#include <algorithm>
#include <vector>

#include "platform/WindowMessages.h"

namespace {

bool IsKnownCommand(int id) {
    switch (id) {
        case cmd::kToggleLocalVideo:
        case cmd::kTogglePeerVideo:
        case cmd::kCallAddress:
        case cmd::kHangUp:
        case cmd::kSettings:
        case cmd::kExit:
        case cmd::kConnectDialog:
        case cmd::kSavePeerPicture:
        case cmd::kApplyVideoSwitch:
            return true;
        default:
            return false;
    }
}

// Words separated by single or repeated spaces; a line holding any other
// control byte (a tab, a carriage return, a zero) is not split at all.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
    std::string word;
    for (unsigned char c : line) {
        if (c == ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else if (CommandRequest::IsControlByte(c)) {
            return false;
        } else {
            word += static_cast<char>(c);
        }
    }
    if (!word.empty()) words.push_back(word);
    return true;
}

// A command id: one to four decimal digits, nothing else.
bool ParseId(const std::string& word, int& id) {
    if (word.empty() || word.size() > 4) return false;
    id = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        id = id * 10 + (c - '0');
    }
    return true;
}

}  // namespace

bool CommandRequest::HasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return IsControlByte(c); });
}

std::string CommandRequest::Parse(const std::string& line, CommandRequest& request) {
    request = CommandRequest{};
    if (line.size() >= kMaxLine) return "line too long";
    std::vector<std::string> words;
    // A line may end in a carriage return as well as its line feed.
    std::string body = !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
    if (!SplitWords(body, words)) return "control character in request";
    if (words.empty()) return "unknown request";
    const std::string& verb = words[0];
    if (verb == "ping" || verb == "raise") {
        if (words.size() > 1) return "too many words";
        request.verb = verb == "ping" ? Verb::Ping : Verb::Raise;
        return {};
    }
    if (verb == "answer") {
        if (words.size() != 2 || (words[1] != "yes" && words[1] != "no")) return "answer yes or answer no";
        request.verb = Verb::Answer;
        request.yes = words[1] == "yes";
        return {};
    }
    if (verb != "command") return "unknown request";
    if (words.size() < 2 || !ParseId(words[1], request.id) || !IsKnownCommand(request.id)) {
        return "unknown command id";
    }
    if (words.size() > 3) return "too many words";
    if (words.size() == 3) {
        bool takesAddress = request.id == cmd::kCallAddress || request.id == cmd::kConnectDialog;
        if (!takesAddress || words[2].size() > kMaxAddress) return "bad address";
        request.address = words[2];
    }
    request.verb = Verb::Command;
    return {};
}
