#pragma once
// The command line the main window is given (the text after the program
// name): empty, or a launcher number in decimal, optionally followed by a
// comma and an address to call at once.

#include <string>

struct CommandLine {
    long launcher = 0;    // 0: none
    std::string address;  // empty: wait for calls

    // The launcher number is the decimal digits at the start of the text
    // before the first comma (of the whole text when there is no comma, or
    // when the comma comes first); the address is what follows that comma.
    static CommandLine Parse(const std::string& text);
};
