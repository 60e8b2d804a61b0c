#include <gtest/gtest.h>

#include "app/DisplayPlatform.h"

namespace {

TEST(DisplayPlatform, AWaylandDesktopWithXWaylandRunsThePhoneAsAnX11Client) {
    struct Row {
        const char* what;
        const char* qtPlatform;
        const char* waylandDisplay;
        const char* sessionType;
        const char* x11Display;
        const char* chosen;
    };
    const Row rows[] = {
        {"Wayland with XWayland", nullptr, "wayland-0", "wayland", ":0", "xcb;wayland"},
        {"Wayland display without a session type", nullptr, "wayland-1", nullptr, ":1", "xcb;wayland"},
        {"a Wayland session whose display is not named", "", nullptr, "wayland", ":0", "xcb;wayland"},
        {"Wayland without XWayland: Qt's own choice", nullptr, "wayland-0", "wayland", nullptr, ""},
        {"an empty X display is none", nullptr, "wayland-0", "wayland", "", ""},
        {"an X11 desktop", nullptr, nullptr, "x11", ":0", ""},
        {"no desktop at all", nullptr, nullptr, nullptr, nullptr, ""},
        {"the user asked for Wayland", "wayland", "wayland-0", "wayland", ":0", ""},
        {"the user asked for no window system", "offscreen", "wayland-0", "wayland", ":0", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(displayplatform::Choose(row.qtPlatform, row.waylandDisplay, row.sessionType, row.x11Display),
                  row.chosen)
            << row.what;
    }
}

}  // namespace
