// A user at a real X server (a private Xvfb): two copies of the phone, one
// waiting and one driven only by mouse and keyboard events from outside
// (xdotool), as a person would drive it: right-click the main window, pick
// "연결(&C)", type the other copy's address (the start of one called before)
// and press Return once, see the peer's picture, confirm the settings
// mid-call, rest the pointer on the local video window's buttons, press the
// control bar's disconnect button.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QRegularExpression>
#include <QSettings>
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

    // Whether the copy's window of that title is unmapped within 10 s.
    bool WaitUntilGone(const PhoneProcess& phone, const std::string& title) {
        return e2e::WaitUntil(
            [&] {
                return Run("xdotool search --all --onlyvisible --pid " + std::to_string(phone.Pid()) + " --name '^" +
                           title + "$'")
                    .empty();
            },
            10000, 50);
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

    // The pixels of one rectangle of a window, as a binary PPM.
    std::string Crop(const std::string& window, const QRect& r) {
        return Run("import -window " + window + " -crop " + std::to_string(r.width()) + "x" +
                   std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" + std::to_string(r.y()) +
                   " +repage -depth 8 ppm:-");
    }

    // The main window's size in pixels.
    QSize SizeOf(const std::string& window) {
        std::string geometry = Run("xdotool getwindowgeometry " + window);
        int width = 0, height = 0;
        std::size_t at = geometry.find("Geometry:");
        if (at == std::string::npos || std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &width, &height) != 2) {
            return {};
        }
        return {width, height};
    }

    // Where the status text lies in a main window of that size: the status
    // panel at (3, cy - 84), its display at (20, 5), the text at (25, 4) up
    // to 40 pixels before the display's right end.
    static QRect StatusTextRect(QSize main) { return QRect(48, main.height() - 75, main.width() - 111, 19); }

    // Pixels of the peer picture in the main window that belong to the
    // test pattern's yellow bar (the placeholder has none).
    int YellowPixelsOfThePeerPicture(const std::string& window) {
        std::string ppm = Crop(window, QRect(25, 30, 176, 144));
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
    // Both copies open their windows at the same place: the callee's go to
    // the right half of the screen, out of the user's way.
    std::string calleeMain = WindowOf(callee, "Kovany Video Phone");
    ASSERT_FALSE(calleeMain.empty()) << callee.Trace();
    Run("xdotool windowmove " + calleeMain + " 620 200 windowmove " + WindowOf(callee, "내 비디오") + " 830 200");
    PhoneProcess caller;
    PhoneProcess::Options callerOptions = OnTheDesktop("127.0.0.2", "");  // shows its dialogs
    // Called before: an address the typed one begins, and the typed one
    // stored with a space behind it.
    callerOptions.settings["CALLINFO/Address00"] = "127.0.0.33";
    callerOptions.settings["CALLINFO/Address01"] = "127.0.0.3 ";
    ASSERT_TRUE(caller.Start(callerOptions));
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
    // The field shows the most recent address, ready to be typed over; the
    // pointer rests on the label, and one Return presses "접속".
    DialogUnits units(KoreanFont(12, QFont::Normal));
    QPoint label = units.Rect(6, 10, 35, 8).center();
    Run("xdotool mousemove --window " + dialog + " " + std::to_string(label.x()) + " " + std::to_string(label.y()));
    Run("xdotool sleep 0.2 type --delay 60 127.0.0.3");
    Keys("Return");
    EXPECT_TRUE(WaitUntilGone(caller, "통신접속")) << "one Return left the connect dialog open";

    ASSERT_TRUE(caller.WaitForTrace("display state 3")) << caller.Trace();
    {
        QSettings stored(QString::fromStdString(caller.ConfigHome() + "/RezureZezi/qeb.ini"), QSettings::IniFormat);
        EXPECT_EQ(stored.value("CALLINFO/Address00").toString().toStdString(), "127.0.0.3");
        EXPECT_EQ(stored.value("CALLINFO/Address01").toString().toStdString(), "127.0.0.33");
        EXPECT_FALSE(stored.contains("CALLINFO/Address02"));
    }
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

    // "연결(&C)" during the call opens no dialog: a notice says why, and
    // Return closes it.
    windows = MappedWindows(caller);
    Click(main, {10, 120}, 3);
    ASSERT_TRUE(WaitForMappedWindows(caller, windows + 1)) << "no menu";
    Keys("c Return");
    std::string busy = WindowOf(caller, "알림");
    ASSERT_FALSE(busy.empty()) << caller.Trace();
    EXPECT_TRUE(Run("xdotool search --all --onlyvisible --pid " + std::to_string(caller.Pid()) + " --name '^통신접속$'")
                    .empty());
    Run("xdotool windowfocus --sync " + busy);
    Keys("Return");
    EXPECT_TRUE(WaitUntilGone(caller, "알림"));

    // The bar's settings button, then Return for "확인": the status goes on
    // telling of the call, pixel for pixel.
    QSize size = SizeOf(main);
    ASSERT_TRUE(size.isValid());
    std::string connectedText = Crop(main, StatusTextRect(size));
    ASSERT_FALSE(connectedText.empty());
    Click(main, {1 + 50 + 16, size.height() - 46 + 7 + 16});
    std::string settings = WindowOf(caller, "환경설정 - 화상통신");
    ASSERT_FALSE(settings.empty()) << caller.Trace();
    Run("xdotool mousemove --window " + settings + " 5 40 sleep 0.2");
    Keys("Return");
    EXPECT_TRUE(WaitUntilGone(caller, "환경설정 - 화상통신")) << "Return left the settings dialog open";
    Run("xdotool mousemove --window " + main + " 10 120 sleep 0.7");
    EXPECT_TRUE(Crop(main, StatusTextRect(size)) == connectedText) << "the status no longer reads as connected";

    // With another program's window active, the pointer resting on the
    // local video window's pin button brings up its tip.
    std::string local = WindowOf(caller, "내 비디오");
    ASSERT_FALSE(local.empty()) << caller.Trace();
    Run("xdotool windowfocus --sync " + calleeMain + " mousemove 1010 10");
    // Only the two windows, once the tip of the bar's button has gone.
    ASSERT_TRUE(e2e::WaitUntil([&] { return MappedWindows(caller) == 2; }, 10000, 50)) << MappedWindows(caller);
    // A hand moves in steps: the first step only enters the window.
    Run("xdotool mousemove --window " + local + " 14 10 sleep 0.1 mousemove --window " + local + " 17 12");
    EXPECT_TRUE(WaitForMappedWindows(caller, 3)) << "no tip on the local video window";
    Run("xdotool mousemove --window " + main + " 10 120 sleep 0.5");

    // The disconnect button, the bar's first, at (10, 7) in the bar along
    // the bottom edge.
    Click(main, {1 + 10 + 16, SizeOf(main).height() - 46 + 7 + 16});
    EXPECT_TRUE(caller.WaitForTraceCount("display state 0", 2)) << caller.Trace();
    EXPECT_TRUE(callee.WaitForTrace("control received 0x1002")) << callee.Trace();  // HangUp
    EXPECT_TRUE(callee.WaitForTraceCount("display state 0", 2)) << callee.Trace();

    caller.Signal(SIGTERM);
    callee.Signal(SIGTERM);
    EXPECT_TRUE(caller.WaitForExit());
    EXPECT_TRUE(callee.WaitForExit());
}

}  // namespace
