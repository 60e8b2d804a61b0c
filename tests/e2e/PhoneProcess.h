#pragma once
// One real copy of kovany-phone for end-to-end tests: its own settings
// folder (XDG_CONFIG_HOME), headless Qt, the Korean interface, message
// boxes answered unattended, the trace on standard error, and optionally a
// launcher pipe whose descriptor number is put in the command line in place
// of "FD". Its current folder is its settings folder, where snapshots land.

#include <sys/types.h>

#include <QTemporaryDir>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace e2e {

// The trace line of the call-request question a copy asks its user.
inline const char* const kQuestion = "[통화 요청] 바보님으로부터 통화 요청이 왔습니다.";

// Asks done every stepMs until it holds or timeoutMs has passed; its last answer.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs, int stepMs = 20);

// A number from /proc/PID/status ("Threads", "VmRSS", "VmHWM"), or -1.
long StatusField(pid_t pid, const std::string& field);

class PhoneProcess {
  public:
    struct Options {
        std::string commandLine;  // "FD" is replaced by the launcher pipe's number
        // "SECTION/Key" -> value, written to qeb.ini before start.
        std::map<std::string, std::string> settings;
        std::map<std::string, std::string> environment;
        std::string messageAnswer = "yes";
        bool fullLauncherPipe = false;            // a launcher that never reads
        std::string program = KOVANY_PHONE_PATH;  // the executable
        // A network namespace to run in (a file such as /run/netns/NAME);
        // empty: the test's own.
        std::string networkNamespace;
    };

    // A copy bound to localAddress that has had its first run, started with commandLine.
    static Options At(const std::string& localAddress, const std::string& commandLine = {});

    PhoneProcess() = default;
    ~PhoneProcess();
    PhoneProcess(const PhoneProcess&) = delete;
    PhoneProcess& operator=(const PhoneProcess&) = delete;

    bool Start(const Options& options);
    // Waits until the trace (standard error) holds text; true when it does.
    bool WaitForTrace(const std::string& text, int timeoutMs = 10000);
    // Waits until the copy listens for calls and its window answers a
    // request: its start-up (the camera, the voice devices) is then done,
    // and a call placed now meets the window the user would see.
    bool WaitUntilRunning(int timeoutMs = 10000);
    // Waits until the trace holds text at least count times.
    bool WaitForTraceCount(const std::string& text, int count, int timeoutMs = 10000);
    int CountInTrace(const std::string& text);
    std::string Trace();
    // Lines the phone wrote to its launcher pipe so far.
    std::vector<std::string> LauncherLines();
    bool WaitForLauncherLines(std::size_t count, int timeoutMs = 10000);
    void Signal(int signalNumber);
    // Sends the running copy a command through its local command socket, as
    // another program would ("1004", "1003 127.0.0.3"); true on "ok".
    bool Command(const std::string& idAndAddress);
    // Answers the copy's open call-request question ("yes" or "no"); true on "ok".
    bool Answer(const std::string& yesOrNo);
    // Runs "kovany-phone ARGUMENTS..." as a client of this copy (no shell
    // between); its exit status, or -1.
    int RunClient(const std::vector<std::string>& arguments);
    // The command socket the copy listens on (from its trace), or empty.
    std::string SocketPath();
    // Changes one "SECTION/Key" of the copy's settings file while it runs.
    void WriteSetting(const std::string& key, const std::string& value);
    // Waits for the process to end; true when it did, with its status.
    bool WaitForExit(int timeoutMs = 10000, int* status = nullptr);
    std::string ConfigHome() const { return dir_.path().toStdString(); }
    pid_t Pid() const { return pid_; }

  private:
    void DrainLauncher();
    QTemporaryDir dir_;
    std::string settingsHome_;  // XDG_CONFIG_HOME of the copy, which names its socket
    pid_t pid_ = -1;
    int launcherRead_ = -1;
    std::string launcherText_;
    bool exited_ = false;
};

}  // namespace e2e
