#pragma once
// Which of Qt's window platforms the phone runs on. On a Wayland desktop a
// client may not place its windows, yet the phone places its own: the local
// video window beside the main window and pinned to it, dialogs over the
// main window, and its skinned windows draw their own title. So where the
// Wayland desktop also runs an X server for X11 programs (XWayland), the
// phone is an X11 client there (Qt's xcb platform). QT_QPA_PLATFORM, when
// set, is the user's own choice and always wins.

#include <string>

namespace displayplatform {

// The platform to ask of Qt for these environment values (null or empty:
// unset); empty to leave Qt's own choice.
std::string Choose(const char* qtPlatform, const char* waylandDisplay, const char* sessionType,
                   const char* x11Display);

// Sets QT_QPA_PLATFORM from the process's environment when Choose picks a
// platform; before the application object is made.
void ChooseForThisDesktop();

}  // namespace displayplatform
