#pragma once
// One request line of the local command socket, without its line feed:
//
//   ping                   is a phone running? (answered "ok")
//   raise                  bring the main window to the front
//   command ID [ADDRESS]   WM_COMMAND ID to the main window; ADDRESS is the
//                          address to call for 1003 (call) and 1016 (connect)
//   answer yes|no          answer the open call-request question
//
// Parsing is apart from the socket so that any line can be tried on it
// alone; it never runs anything.

#include <cstddef>
#include <string>

struct CommandRequest {
    enum class Verb { Ping, Raise, Command, Answer };

    // The longest line taken, line feed included; a longer one is refused.
    static constexpr std::size_t kMaxLine = 512;
    static constexpr std::size_t kMaxAddress = 259;

    Verb verb = Verb::Ping;
    int id = 0;           // Command
    std::string address;  // Command: empty when none was given
    bool yes = false;     // Answer

    // Fills request from line; returns an empty text when the line is a
    // request, else the reason it is not.
    static std::string Parse(const std::string& line, CommandRequest& request);

    // A control byte (below 0x20, or 0x7f) anywhere in text: such a text
    // is never part of a request line.
    static bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7f; }
    static bool HasControlCharacter(const std::string& text);
};
