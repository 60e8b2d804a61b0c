#pragma once
// The launcher that started the phone names, on the command line, a file
// descriptor it left open (a pipe). Each notice to it is one text line:
// "<wParam> <lParam>\n" in decimal: "100 <main window id>" when the main
// window opens, "1 0" for each connected call, "0 0" when it closes.
//
// The number is checked once at start, before the program opens any socket
// or file of its own: a number that is not an open descriptor then means no
// launcher, so a notice can never land on one of the program's own
// connections that later took that number.

#include <cstdint>

class LauncherLink {
  public:
    // Records whether descriptor `number` is open now; call first thing in main.
    static void ClaimAtStart(long number);
    // The launcher named by `number`, if it was claimed at start; 0 otherwise.
    static LauncherLink* Find(long number);

    void Notify(std::intptr_t wParam, std::intptr_t lParam);

  private:
    explicit LauncherLink(int fd) : fd_(fd) {}
    int fd_;
};
