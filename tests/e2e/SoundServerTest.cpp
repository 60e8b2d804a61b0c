// A copy on a desktop whose sound runs through a sound server (PulseAudio
// here, as PipeWire's PulseAudio service would be): ALSA's default plays
// and records through the server. Read back from the server: the copy
// leaves the desktop's volume as the user set it, holds no microphone while
// it waits, records and plays through the server in a call, and lets the
// microphone go when the call ends; the settings offer the server's devices.
#include <gtest/gtest.h>
#include <signal.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "audio/SoundServerDevices.h"
#include "tests/e2e/PhoneProcess.h"

namespace {

using e2e::PhoneProcess;

// A private PulseAudio server with one null sink ("speaker") and one null
// source ("microphone") on a socket of its own, gone with the object.
class SoundServer {
  public:
    bool Start() {
        const std::string dir = dir_.path().toStdString();
        for (const char* sub : {"/run", "/home"}) ::mkdir((dir + sub).c_str(), 0700);
        const std::string socket = "socket=" + Socket();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);  // the server's own state
            ::setenv("HOME", (dir + "/home").c_str(), 1);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                     "-L", ("module-native-protocol-unix auth-anonymous=1 " + socket).c_str(), "-L",
                     "module-null-sink sink_name=speaker", "-L", "module-null-source source_name=microphone",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid_ > 0 && e2e::WaitUntil([&] { return !Pactl("info").empty(); }, 10000, 100);
    }
    ~SoundServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // pactl's output for arguments (fixed words of the test), empty when it failed.
    std::string Pactl(const std::string& arguments) const {
        const std::string command = "PULSE_SERVER=unix:" + Socket() + " LC_ALL=C pactl " + arguments + " 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return {};
        std::string output;
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
        return ::pclose(pipe) == 0 ? output : std::string();
    }
    // What a client needs to find the server.
    std::map<std::string, std::string> Variables() const { return {{"PULSE_SERVER", "unix:" + Socket()}}; }

  private:
    std::string Socket() const { return dir_.filePath("native").toStdString(); }
    QTemporaryDir dir_;
    pid_t pid_ = -1;
};

TEST(SoundServer, TheDesktopsVolumeStaysAndTheMicrophoneIsTakenOnlyInACall) {
    for (const char* program : {"pulseaudio", "pactl"}) {
        if (QStandardPaths::findExecutable(program).isEmpty()) GTEST_SKIP() << program << " is not installed";
    }
    SoundServer server;
    ASSERT_TRUE(server.Start()) << "the sound server does not start";
    server.Pactl("set-sink-volume speaker 65%");
    const std::string volume = server.Pactl("get-sink-volume speaker");
    const std::string mute = server.Pactl("get-sink-mute speaker");
    ASSERT_NE(volume.find("65%"), std::string::npos) << volume;
    auto microphones = [&] { return server.Pactl("list short source-outputs"); };

    // The settings offer the server's own devices, through ALSA's pulse device.
    for (const auto& [name, value] : server.Variables()) ::setenv(name.c_str(), value.c_str(), 1);
    for (bool capture : {false, true}) {
        std::vector<SoundDevice> devices = soundserver::Devices(capture);
        const char* expected = capture ? "pulse:microphone" : "pulse:speaker";
        EXPECT_TRUE(std::any_of(devices.begin(), devices.end(), [&](const SoundDevice& d) { return d.name == expected; }))
            << expected << " is not offered";
    }
    ::unsetenv("PULSE_SERVER");

    PhoneProcess caller, callee;
    PhoneProcess::Options calleeSide = PhoneProcess::At("127.0.0.3");
    calleeSide.messageAnswer = "wait";
    calleeSide.environment = server.Variables();  // its ALSA default is the server
    ASSERT_TRUE(callee.Start(calleeSide));
    ASSERT_TRUE(caller.Start(PhoneProcess::At("127.0.0.2")));
    ASSERT_TRUE(callee.WaitUntilRunning()) << callee.Trace();
    ASSERT_TRUE(caller.WaitUntilRunning()) << caller.Trace();
    EXPECT_FALSE(e2e::WaitUntil([&] { return !microphones().empty(); }, 1000)) << "a microphone is taken while waiting";
    EXPECT_EQ(server.Pactl("get-sink-volume speaker"), volume) << "start-up changed the desktop's volume";

    ASSERT_TRUE(caller.Command("1003 127.0.0.3")) << caller.Trace();
    ASSERT_TRUE(callee.WaitForTrace(e2e::kQuestion)) << callee.Trace();
    ASSERT_TRUE(callee.Answer("yes"));
    EXPECT_TRUE(e2e::WaitUntil([&] { return !microphones().empty(); }, 10000)) << "no microphone in the call";
    EXPECT_TRUE(e2e::WaitUntil([&] { return !server.Pactl("list short sink-inputs").empty(); }, 10000))
        << "the call's voice does not play through the server";
    EXPECT_EQ(server.Pactl("get-sink-volume speaker"), volume);

    ASSERT_TRUE(callee.Command("1004")) << callee.Trace();
    ASSERT_TRUE(callee.WaitForTraceCount("control listening", 2)) << callee.Trace();
    EXPECT_TRUE(e2e::WaitUntil([&] { return microphones().empty(); }, 5000)) << "the microphone stays taken";
    EXPECT_EQ(server.Pactl("get-sink-volume speaker"), volume);
    EXPECT_EQ(server.Pactl("get-sink-mute speaker"), mute);
    for (PhoneProcess* side : {&caller, &callee}) {
        side->Signal(SIGTERM);
        EXPECT_TRUE(side->WaitForExit()) << side->Trace();
    }
}

}  // namespace
