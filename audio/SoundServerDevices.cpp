#include "audio/SoundServerDevices.h"

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <sstream>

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
    if (QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty() || !HasPulseDevice(capture)) return {};
    QProcess pactl;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));  // untranslated keys
    pactl.setProcessEnvironment(environment);
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("list"), capture ? QStringLiteral("sources") : QStringLiteral("sinks")});
    if (!pactl.waitForFinished(kServerWaitMs) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0) {
        pactl.kill();
        pactl.waitForFinished(kServerWaitMs);
        return {};
    }
    return FromList(pactl.readAllStandardOutput().toStdString());
}

}  // namespace soundserver
