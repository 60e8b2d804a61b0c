// A copy on a desktop whose sound runs through a sound server (PulseAudio
// here, as PipeWire's PulseAudio service would be): ALSA's default plays
// and records through the server. Read back from the server: the copy
// leaves the desktop's volume as the user set it, holds no microphone while
// it waits, records and plays through the server in a call, and lets the
// microphone go when the call ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tests/e2e/PhoneProcess.h"

namespace {

using e2e::PhoneProcess;

// A private PulseAudio server with one null sink ("speaker") and one null
// source ("microphone") on a socket of its own, gone with the object.
class SoundServer {
  public:
    bool Start() {
        QDir(dir_.path()).mkpath("run");
        QDir(dir_.path()).mkpath("home");
        QFile::setPermissions(Runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment own = Environment();
        own.insert("XDG_RUNTIME_DIR", Runtime());  // the server's own state
        own.insert("HOME", dir_.filePath("home"));
        server_.setProcessEnvironment(own);
        server_.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "-L",
                                     "module-native-protocol-unix auth-anonymous=1 socket=" + Socket(), "-L",
                                     "module-null-sink sink_name=speaker", "-L",
                                     "module-null-source source_name=microphone"});
        return server_.waitForStarted() && e2e::WaitUntil([&] { return !Pactl({"info"}).empty(); }, 10000, 100);
    }
    ~SoundServer() {
        server_.terminate();
        if (!server_.waitForFinished(5000)) server_.kill();
        server_.waitForFinished();
    }
    // pactl's output, empty when it failed.
    std::string Pactl(const QStringList& arguments) {
        QProcess pactl;
        pactl.setProcessEnvironment(Environment());
        pactl.start("pactl", arguments);
        if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0) return {};
        return pactl.readAllStandardOutput().toStdString();
    }
    // What a client needs to find the server.
    std::map<std::string, std::string> Variables() const { return {{"PULSE_SERVER", "unix:" + Socket().toStdString()}}; }

  private:
    QString Runtime() const { return dir_.filePath("run"); }
    QString Socket() const { return dir_.filePath("native"); }
    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : Variables()) {
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
        }
        environment.insert("LC_ALL", "C");
        return environment;
    }
    QTemporaryDir dir_;
    QProcess server_;
};

TEST(SoundServer, TheDesktopsVolumeStaysAndTheMicrophoneIsTakenOnlyInACall) {
    for (const char* program : {"pulseaudio", "pactl"}) {
        if (QStandardPaths::findExecutable(program).isEmpty()) GTEST_SKIP() << program << " is not installed";
    }
    SoundServer server;
    ASSERT_TRUE(server.Start()) << "the sound server does not start";
    ASSERT_FALSE(server.Pactl({"set-sink-volume", "speaker", "65%"}).empty() &&
                 server.Pactl({"get-sink-volume", "speaker"}).empty());
    const std::string volume = server.Pactl({"get-sink-volume", "speaker"});
    const std::string mute = server.Pactl({"get-sink-mute", "speaker"});
    ASSERT_NE(volume.find("65%"), std::string::npos) << volume;
    auto microphones = [&] { return server.Pactl({"list", "short", "source-outputs"}); };

    PhoneProcess caller, callee;
    PhoneProcess::Options calleeSide = PhoneProcess::At("127.0.0.3");
    calleeSide.messageAnswer = "wait";
    calleeSide.environment = server.Variables();  // its ALSA default is the server
    ASSERT_TRUE(callee.Start(calleeSide));
    ASSERT_TRUE(caller.Start(PhoneProcess::At("127.0.0.2")));
    ASSERT_TRUE(callee.WaitUntilRunning()) << callee.Trace();
    ASSERT_TRUE(caller.WaitUntilRunning()) << caller.Trace();
    EXPECT_FALSE(e2e::WaitUntil([&] { return !microphones().empty(); }, 1000)) << "a microphone is taken while waiting";
    EXPECT_EQ(server.Pactl({"get-sink-volume", "speaker"}), volume) << "start-up changed the desktop's volume";

    ASSERT_TRUE(caller.Command("1003 127.0.0.3")) << caller.Trace();
    ASSERT_TRUE(callee.WaitForTrace(e2e::kQuestion)) << callee.Trace();
    ASSERT_TRUE(callee.Answer("yes"));
    EXPECT_TRUE(e2e::WaitUntil([&] { return !microphones().empty(); }, 10000)) << "no microphone in the call";
    EXPECT_TRUE(e2e::WaitUntil([&] { return !server.Pactl({"list", "short", "sink-inputs"}).empty(); }, 10000))
        << "the call's voice does not play through the server";
    EXPECT_EQ(server.Pactl({"get-sink-volume", "speaker"}), volume);

    ASSERT_TRUE(callee.Command("1004")) << callee.Trace();
    ASSERT_TRUE(callee.WaitForTraceCount("control listening", 2)) << callee.Trace();
    EXPECT_TRUE(e2e::WaitUntil([&] { return microphones().empty(); }, 5000)) << "the microphone stays taken";
    EXPECT_EQ(server.Pactl({"get-sink-volume", "speaker"}), volume);
    EXPECT_EQ(server.Pactl({"get-sink-mute", "speaker"}), mute);
    for (PhoneProcess* side : {&caller, &callee}) {
        side->Signal(SIGTERM);
        EXPECT_TRUE(side->WaitForExit()) << side->Trace();
    }
}

}  // namespace
