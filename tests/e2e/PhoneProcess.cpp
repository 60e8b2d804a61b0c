#include "tests/e2e/PhoneProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteSettings(const std::string& home, const std::map<std::string, std::string>& settings) {
    QDir().mkpath(QString::fromStdString(home + "/RezureZezi"));
    std::map<std::string, std::vector<std::string>> sections;
    for (const auto& [path, value] : settings) {
        auto slash = path.find('/');
        sections[path.substr(0, slash)].push_back(path.substr(slash + 1) + "=" + value);
    }
    std::ofstream ini(home + "/RezureZezi/qeb.ini");
    for (const auto& [section, lines] : sections) {
        ini << "[" << section << "]\n";
        for (const auto& line : lines) ini << line << "\n";
    }
}

}  // namespace

PhoneProcess::Options PhoneProcess::At(const std::string& localAddress, const std::string& commandLine) {
    Options options;
    options.commandLine = commandLine;
    options.settings = {{"NETWORKINFO/LocalAddress", localAddress}, {"USERINFO/RunCount", "1"}};
    return options;
}

PhoneProcess::~PhoneProcess() {
    if (pid_ > 0 && !exited_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (launcherRead_ >= 0) ::close(launcherRead_);
}

bool PhoneProcess::Start(const Options& options) {
    std::string home = ConfigHome();
    WriteSettings(home, options.settings);
    int launcher[2];
    if (::pipe2(launcher, O_CLOEXEC) != 0) return false;
    launcherRead_ = launcher[0];
    ::fcntl(launcherRead_, F_SETFL, O_NONBLOCK);
    std::string commandLine = options.commandLine;
    if (auto at = commandLine.find("FD"); at != std::string::npos) {
        commandLine.replace(at, 2, std::to_string(launcher[1]));
    }
    std::string tracePath = home + "/trace.txt";
    // Everything the child needs is made before fork: between fork and exec
    // only async-signal-safe calls are made.
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        auto equals = text.find('=');
        if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    environment.erase("DISPLAY");
    environment["XDG_CONFIG_HOME"] = home;
    environment["XDG_CACHE_HOME"] = home + "/cache";
    environment["QT_QPA_PLATFORM"] = "offscreen";
    environment["KOVANY_TRACE"] = "1";
    environment["KOVANY_MESSAGE_ANSWER"] = options.messageAnswer;
    for (const auto& [name, value] : options.environment) environment[name] = value;
    std::vector<std::string> envText;
    for (const auto& [name, value] : environment) envText.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program = options.program;
    std::vector<char*> argv{program.data()};
    if (!commandLine.empty()) argv.push_back(commandLine.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        ::fcntl(launcher[1], F_SETFD, 0);  // the phone inherits the launcher's end
        int trace = ::open(tracePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(trace, 2);
        if (::chdir(home.c_str()) != 0) ::_exit(126);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(launcher[1]);
    return true;
}

std::string PhoneProcess::Trace() { return ReadFile(ConfigHome() + "/trace.txt"); }

int PhoneProcess::CountInTrace(const std::string& text) {
    std::string trace = Trace();
    int count = 0;
    for (auto at = trace.find(text); at != std::string::npos; at = trace.find(text, at + 1)) ++count;
    return count;
}

bool PhoneProcess::WaitForTrace(const std::string& text, int timeoutMs) {
    return WaitForTraceCount(text, 1, timeoutMs);
}

bool PhoneProcess::WaitForTraceCount(const std::string& text, int count, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (CountInTrace(text) < count) {
        if (timer.elapsed() > timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

void PhoneProcess::DrainLauncher() {
    char bytes[256];
    ssize_t n;
    while ((n = ::read(launcherRead_, bytes, sizeof bytes)) > 0) launcherText_.append(bytes, n);
}

std::vector<std::string> PhoneProcess::LauncherLines() {
    DrainLauncher();
    std::vector<std::string> lines;
    std::istringstream text(launcherText_);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

bool PhoneProcess::WaitForLauncherLines(std::size_t count, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (LauncherLines().size() < count) {
        if (timer.elapsed() > timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

bool PhoneProcess::RunClient(const std::string& arguments) {
    // The copy was started without DISPLAY, which names its socket.
    std::string command = "env -u DISPLAY XDG_CONFIG_HOME=" + ConfigHome() + " " + KOVANY_PHONE_PATH + " " + arguments +
                          " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool PhoneProcess::Command(const std::string& idAndAddress) { return RunClient("--command " + idAndAddress); }

bool PhoneProcess::Answer(const std::string& yesOrNo) { return RunClient("--answer " + yesOrNo); }

void PhoneProcess::WriteSetting(const std::string& key, const std::string& value) {
    QSettings ini(QString::fromStdString(ConfigHome() + "/RezureZezi/qeb.ini"), QSettings::IniFormat);
    ini.setValue(QString::fromStdString(key), QString::fromStdString(value));
    ini.sync();
}

void PhoneProcess::Signal(int signalNumber) {
    if (pid_ > 0 && !exited_) ::kill(pid_, signalNumber);
}

bool PhoneProcess::WaitForExit(int timeoutMs, int* status) {
    QElapsedTimer timer;
    timer.start();
    while (!exited_) {
        int result = 0;
        if (::waitpid(pid_, &result, WNOHANG) == pid_) {
            exited_ = true;
            if (status) *status = result;
            break;
        }
        if (timer.elapsed() > timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

}  // namespace e2e
