// A user at a real X server (a private Xvfb): two copies of the phone, one
// waiting and one driven only by mouse and keyboard events from outside
// (xdotool), as a person would drive it: right-click the main window, pick
// "연결(&C)", type the other copy's address, press "접속", see the peer's
// picture, press the control bar's disconnect button.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/e2e/PhoneProcess.h"
#include "ui/DialogUnits.h"
#include "ui/SkinPainter.h"

namespace {

using e2e::PhoneProcess;

bool OnPath(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// An X server of our own on the first free display, gone with the object.
class PrivateXServer {
  public:
    bool Start() {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 3);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char number[16] = {};
        ssize_t n = ::read(fds[0], number, sizeof number - 1);  // Xvfb writes it once it is ready
        ::close(fds[0]);
        if (pid_ < 0 || n <= 0) return false;
        display_ = ":" + std::string(number, std::strlen(number) - (number[n - 1] == '\n'));
        return true;
    }
    ~PrivateXServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

class DesktopCall : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("import")) {
            GTEST_SKIP() << "Xvfb, xdotool and ImageMagick are needed (tools/setup.sh installs them)";
        }
        ASSERT_TRUE(x.Start());
    }

    PhoneProcess::Options OnTheDesktop(const std::string& address, const std::string& messageAnswer) {
        PhoneProcess::Options options = PhoneProcess::At(address);
        options.settings["USERINFO/UseVideo"] = "0";
        options.settings["USERINFO/UseAudio"] = "1";
        options.settings["USERINFO/CAPTUREDRIVER"] = "Test pattern";
        options.environment["DISPLAY"] = x.Display();
        options.environment["QT_QPA_PLATFORM"] = "xcb";
        options.messageAnswer = messageAnswer;
        return options;
    }

    // Runs xdotool (or another X client) on our display; its output.
    std::string Run(const std::string& command) {
        std::string full = "DISPLAY=" + x.Display() + " " + command + " 2>/dev/null";
        std::string output;
        if (FILE* pipe = ::popen(full.c_str(), "r")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
            ::pclose(pipe);
        }
        return output;
    }

    // The first mapped window of the copy with that title (within 10 s).
    std::string WindowOf(const PhoneProcess& phone, const std::string& title) {
        std::string ids;
        e2e::WaitUntil(
            [&] {
                ids = Run("xdotool search --all --onlyvisible --pid " + std::to_string(phone.Pid()) + " --name '^" +
                          title + "$'");
                return !ids.empty();
            },
            10000, 50);
        return ids.substr(0, ids.find('\n'));
    }

    // How many windows of the copy are mapped.
    int MappedWindows(const PhoneProcess& phone) {
        std::string ids = Run("xdotool search --onlyvisible --pid " + std::to_string(phone.Pid()));
        return static_cast<int>(std::count(ids.begin(), ids.end(), '\n'));
    }
    bool WaitForMappedWindows(const PhoneProcess& phone, int count) {
        return e2e::WaitUntil([&] { return MappedWindows(phone) >= count; }, 10000, 50);
    }

    // Without a window manager the keyboard follows the pointer.
    void Click(const std::string& window, QPoint at, int button = 1) {
        Run("xdotool mousemove --window " + window + " " + std::to_string(at.x()) + " " + std::to_string(at.y()) +
            " sleep 0.2 click " + std::to_string(button));
    }
    void Keys(const std::string& keys) { Run("xdotool key --delay 80 " + keys); }

    // Pixels of the peer picture in the main window that belong to the
    // test pattern's yellow bar (the placeholder has none).
    int YellowPixelsOfThePeerPicture(const std::string& window) {
        std::string ppm = Run("import -window " + window + " -crop 176x144+25+30 +repage -depth 8 ppm:-");
        std::size_t header = 0;
        for (int fields = 0; fields < 4 && header < ppm.size(); ++header) {
            if (std::isspace(static_cast<unsigned char>(ppm[header])) &&
                (header == 0 || !std::isspace(static_cast<unsigned char>(ppm[header - 1])))) {
                ++fields;
            }
        }
        int yellow = 0;
        for (std::size_t i = header; i + 2 < ppm.size(); i += 3) {
            auto r = static_cast<unsigned char>(ppm[i]), g = static_cast<unsigned char>(ppm[i + 1]),
                 b = static_cast<unsigned char>(ppm[i + 2]);
            yellow += r > 170 && g > 170 && b < 90;
        }
        return yellow;
    }

    PrivateXServer x;
};

TEST_F(DesktopCall, AUserConnectsFromTheMenuSeesThePeerAndHangsUpWithTheBar) {
    PhoneProcess callee;
    ASSERT_TRUE(callee.Start(OnTheDesktop("127.0.0.3", "yes")));  // answers the call request itself
    ASSERT_TRUE(callee.WaitForTrace("control listening")) << callee.Trace();
    PhoneProcess caller;
    ASSERT_TRUE(caller.Start(OnTheDesktop("127.0.0.2", "")));  // shows its dialogs
    std::string main = WindowOf(caller, "Kovany Video Phone");
    ASSERT_FALSE(main.empty()) << caller.Trace();
    ASSERT_TRUE(caller.WaitForTrace("display state 0")) << caller.Trace();

    // Right-click on the skin beside the picture; C picks "연결(&C)", the
    // first of the two captions on C, and Return runs it.
    int windows = MappedWindows(caller);
    Click(main, {10, 120}, 3);
    ASSERT_TRUE(WaitForMappedWindows(caller, windows + 1)) << "no menu";
    Keys("c Return");
    std::string dialog = WindowOf(caller, "통신접속");
    ASSERT_FALSE(dialog.empty()) << caller.Trace();
    DialogUnits units(KoreanFont(12, QFont::Normal));
    Click(dialog, units.Rect(100, 16, 10, 4).center());  // into the address field
    Run("xdotool type --delay 60 127.0.0.3");
    Click(dialog, units.Rect(26, 35, 50, 14).center());  // "접속"

    ASSERT_TRUE(caller.WaitForTrace("display state 3")) << caller.Trace();
    ASSERT_TRUE(caller.WaitForTrace("video first peer frame decoded", 15000)) << caller.Trace();
    int yellow = 0;
    e2e::WaitUntil([&] { return (yellow = YellowPixelsOfThePeerPicture(main)) >= 200; }, 10000, 100);
    EXPECT_GE(yellow, 200) << "the peer's test pattern is not on the screen";

    // The second caption on C, "상대방 화면 저장(&C)", saves the peer's
    // picture in the current folder: C moves between the two, Return picks.
    windows = MappedWindows(caller);
    Click(main, {10, 120}, 3);
    ASSERT_TRUE(WaitForMappedWindows(caller, windows + 1)) << "no menu";
    Keys("c c Return");
    QDir home(QString::fromStdString(caller.ConfigHome()));
    QStringList snapshots;
    e2e::WaitUntil([&] { return !(snapshots = home.entryList({"*.bmp"}, QDir::Files)).isEmpty(); }, 10000, 50);
    ASSERT_EQ(snapshots.size(), 1) << caller.Trace();
    EXPECT_TRUE(QRegularExpression("^[0-9]{4}-[0-9]{6}\\.bmp$").match(snapshots[0]).hasMatch())
        << snapshots[0].toStdString();
    EXPECT_EQ(QFileInfo(home.filePath(snapshots[0])).size(), 76086);
    EXPECT_EQ(caller.CountInTrace("display state 1"), 1);  // the connect dialog did not open again

    // The disconnect button, the bar's first, at (10, 7) in the bar along
    // the bottom edge.
    std::string geometry = Run("xdotool getwindowgeometry " + main);
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(geometry.c_str() + geometry.find("Geometry:"), "Geometry: %dx%d", &width, &height), 2);
    Click(main, {1 + 10 + 16, height - 46 + 7 + 16});
    EXPECT_TRUE(caller.WaitForTraceCount("display state 0", 2)) << caller.Trace();
    EXPECT_TRUE(callee.WaitForTrace("control received 0x1002")) << callee.Trace();  // HangUp
    EXPECT_TRUE(callee.WaitForTraceCount("display state 0", 2)) << callee.Trace();

    caller.Signal(SIGTERM);
    callee.Signal(SIGTERM);
    EXPECT_TRUE(caller.WaitForExit());
    EXPECT_TRUE(callee.WaitForExit());
}

}  // namespace
