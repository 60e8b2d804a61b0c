#include "audio/SoundServerDevices.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>
#include <vector>

#include "audio/alsa/AlsaDeviceHints.h"

namespace soundserver {

namespace {

constexpr int kServerWaitMs = 1000;

bool HasPulseDevice(bool capture) {
    std::vector<SoundDevice> hints = alsa::DeviceHints(capture);
    return std::any_of(hints.begin(), hints.end(), [](const SoundDevice& h) { return h.name == "pulse"; });
}

// A server's device name as one ALSA argument: nothing that could end it.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name.size() < 256 &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) {
               return c > ' ' && c < 0x7f && c != '\'' && c != '"' && c != ',' && c != '\\' && c != '{' && c != '}';
           });
}

// pactl's untranslated output of arguments, read within kServerWaitMs;
// false when it failed or took longer (it is ended then).
bool RunPactl(const std::string& program, std::vector<std::string> arguments, std::string* output) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables{"LC_ALL=C"};
    for (char** variable = environ; *variable; ++variable) {
        if (std::strncmp(*variable, "LC_ALL=", 7) != 0) variables.push_back(*variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    bool complete = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerWaitMs);
    while (spawned == 0) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
        pollfd ready{out[0], POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, left) <= 0) break;
        char chunk[4096];
        ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            complete = true;
            break;
        }
        output->append(chunk, std::size_t(n));
    }
    close(out[0]);
    if (spawned != 0) return false;
    if (!complete) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return complete && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::vector<SoundDevice> FromList(const std::string& output) {
    std::vector<SoundDevice> devices;
    std::istringstream lines(output);
    const std::string monitor = ".monitor";
    auto value = [](const std::string& line, const std::string& key) -> const char* {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) return nullptr;
        return line.c_str() + start + key.size();
    };
    for (std::string line; std::getline(lines, line);) {
        if (const char* name = value(line, "Name: ")) {
            devices.push_back({name, {}, true});
        } else if (const char* description = value(line, "Description: ")) {
            if (!devices.empty() && devices.back().description.empty()) devices.back().description = description;
        }
    }
    // What a sink plays is no microphone; a name that could end the ALSA
    // argument is no device.
    devices.erase(std::remove_if(devices.begin(), devices.end(),
                                 [&](const SoundDevice& d) {
                                     const std::string& n = d.name;
                                     return !IsPlainName(n) ||
                                            (n.size() > monitor.size() &&
                                             n.compare(n.size() - monitor.size(), monitor.size(), monitor) == 0);
                                 }),
                  devices.end());
    for (SoundDevice& device : devices) device.name = "pulse:" + device.name;
    return devices;
}

std::vector<SoundDevice> Devices(bool capture) {
    const std::string pactl = QStandardPaths::findExecutable(QStringLiteral("pactl")).toStdString();
    if (pactl.empty() || !HasPulseDevice(capture)) return {};
    std::string listed;
    if (!RunPactl(pactl, {"list", capture ? "sources" : "sinks"}, &listed)) return {};
    return FromList(listed);
}

}  // namespace soundserver
