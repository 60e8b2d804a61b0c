#include "app/DisplayPlatform.h"

#include <cstdlib>
#include <cstring>

namespace displayplatform {

namespace {
bool Set(const char* value) { return value && *value; }
}  // namespace

std::string Choose(const char* qtPlatform, const char* waylandDisplay, const char* sessionType,
                   const char* x11Display) {
    if (Set(qtPlatform)) return {};
    const bool wayland = Set(waylandDisplay) || (Set(sessionType) && std::strcmp(sessionType, "wayland") == 0);
    // Wayland stays the fallback should Qt lack its X11 platform.
    return wayland && Set(x11Display) ? "xcb;wayland" : "";
}

void ChooseForThisDesktop() {
    std::string platform = Choose(std::getenv("QT_QPA_PLATFORM"), std::getenv("WAYLAND_DISPLAY"),
                                  std::getenv("XDG_SESSION_TYPE"), std::getenv("DISPLAY"));
    if (!platform.empty()) setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
}

}  // namespace displayplatform
