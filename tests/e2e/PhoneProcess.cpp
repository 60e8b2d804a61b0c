#include "tests/e2e/PhoneProcess.h"

#include <fcntl.h>
#include <sched.h>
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

#include "tests/e2e/CommandClient.h"
#include "tests/fakes/FullPipe.h"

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

bool WaitUntil(const std::function<bool()>& done, int timeoutMs, int stepMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return done();
        Sleep(stepMs);
    }
    return true;
}

long StatusField(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    }
    return -1;
}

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

namespace {

// The test's own environment without DISPLAY (each copy's socket is named
// by it), with the given variables set.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& variables) {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        auto equals = text.find('=');
        if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    environment.erase("DISPLAY");
    for (const auto& [name, value] : variables) environment[name] = value;
    std::vector<std::string> text;
    for (const auto& [name, value] : environment) text.push_back(name + "=" + value);
    return text;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The program under test: the one built beside the tests, or another build
// named by KOVANY_PHONE (to see a test fail on an older build).
std::string PhoneBinary() {
    const char* other = std::getenv("KOVANY_PHONE");
    return other && *other ? other : KOVANY_PHONE_PATH;
}

}  // namespace

bool PhoneProcess::Start(const Options& options) {
    std::string home = ConfigHome();
    WriteSettings(home, options.settings);
    int launcher[2];
    if (::pipe2(launcher, O_CLOEXEC) != 0) return false;
    launcherRead_ = launcher[0];
    ::fcntl(launcherRead_, F_SETFL, O_NONBLOCK);
    if (options.fullLauncherPipe) testing_support::FillPipe(launcher[1]);
    std::string commandLine = options.commandLine;
    if (auto at = commandLine.find("FD"); at != std::string::npos) {
        commandLine.replace(at, 2, std::to_string(launcher[1]));
    }
    std::string tracePath = home + "/trace.txt";
    // Everything the child needs is made before fork: between fork and exec
    // only async-signal-safe calls are made.
    std::map<std::string, std::string> variables = {{"XDG_CONFIG_HOME", home},
                                                    {"XDG_CACHE_HOME", home + "/cache"},
                                                    {"QT_QPA_PLATFORM", "offscreen"},
                                                    {"KOVANY_TRACE", "1"},
                                                    {"KOVANY_MESSAGE_ANSWER", options.messageAnswer},
                                                    // Korean, whatever the desktop the tests run on
                                                    {"LANGUAGE", ""},
                                                    {"LC_ALL", ""},
                                                    {"LC_MESSAGES", ""},
                                                    {"LANG", "C.UTF-8"}};
    for (const auto& [name, value] : options.environment) variables[name] = value;
    settingsHome_ = variables["XDG_CONFIG_HOME"];
    std::vector<std::string> envText = EnvironmentWith(variables);
    std::vector<char*> envp = Pointers(envText);
    std::string binary = options.program == KOVANY_PHONE_PATH ? PhoneBinary() : options.program;
    std::vector<char*> argv{binary.data()};
    if (!commandLine.empty()) argv.push_back(commandLine.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        ::fcntl(launcher[1], F_SETFD, 0);  // the phone inherits the launcher's end
        int trace = ::open(tracePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(trace, 2);
        if (::chdir(home.c_str()) != 0) ::_exit(126);
        if (!options.networkNamespace.empty()) {
            int network = ::open(options.networkNamespace.c_str(), O_RDONLY | O_CLOEXEC);
            if (network < 0 || ::setns(network, CLONE_NEWNET) != 0) ::_exit(125);
        }
        ::execve(binary.c_str(), argv.data(), envp.data());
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

bool PhoneProcess::WaitUntilRunning(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    if (!WaitForTrace("control listening", timeoutMs)) return false;
    while (timer.elapsed() < timeoutMs) {
        CommandClient client(SocketPath());
        if (client.Send("ping\n") && client.ReadLine(timeoutMs) == "ok") return true;
        Sleep(20);
    }
    return false;
}

bool PhoneProcess::WaitForTraceCount(const std::string& text, int count, int timeoutMs) {
    return WaitUntil([&] { return CountInTrace(text) >= count; }, timeoutMs);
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
    return WaitUntil([&] { return LauncherLines().size() >= count; }, timeoutMs);
}

int PhoneProcess::RunClient(const std::vector<std::string>& arguments) {
    std::vector<std::string> envText = EnvironmentWith({{"XDG_CONFIG_HOME", settingsHome_}});
    std::vector<char*> envp = Pointers(envText);
    std::vector<std::string> argText{PhoneBinary()};
    argText.insert(argText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = Pointers(argText);
    pid_t client = ::fork();
    if (client < 0) return -1;
    if (client == 0) {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(client, &status, 0) != client || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool PhoneProcess::Command(const std::string& idAndAddress) {
    std::vector<std::string> arguments{"--command"};
    std::istringstream words(idAndAddress);
    for (std::string word; words >> word;) arguments.push_back(word);
    return RunClient(arguments) == 0;
}

bool PhoneProcess::Answer(const std::string& yesOrNo) { return RunClient({"--answer", yesOrNo}) == 0; }

std::string PhoneProcess::SocketPath() {
    const std::string marker = "kovany-phone: command socket ";
    std::string trace = Trace();
    auto at = trace.find(marker);
    if (at == std::string::npos) return {};
    at += marker.size();
    return trace.substr(at, trace.find('\n', at) - at);
}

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
