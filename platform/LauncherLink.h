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
//
// Notices are written without waiting, on the UI thread: when the pipe is
// full (the launcher stopped reading), the notice is dropped with one line
// on standard error.

#include <cstdint>

class LauncherLink {
  public:
    // Records whether descriptor `number` is open now; call first thing in main.
    static void ClaimAtStart(long number);
    // The launcher named by `number`, if it was claimed at start; 0 otherwise.
    static LauncherLink* Find(long number);

    // 1 when the notice was written whole, 0 when it was dropped.
    int Notify(std::intptr_t wParam, std::intptr_t lParam);

  private:
    LauncherLink(int fd, bool socket) : fd_(fd), socket_(socket) {}
    int fd_;
    bool socket_;  // a socket is written with send, never raising SIGPIPE
};
