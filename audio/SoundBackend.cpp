#include "audio/SoundBackend.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "audio/GainSink.h"
#include "audio/PlaybackGain.h"
#include "audio/SoundServerDevices.h"
#include "audio/alsa/AlsaDeviceHints.h"
#include "audio/alsa/AlsaSink.h"
#include "audio/alsa/AlsaSource.h"
#include "audio/paced/DiscardSink.h"
#include "audio/paced/SilenceSource.h"
#include "audio/wavfile/WavFileSink.h"
#include "audio/wavfile/WavFileSource.h"
#include "platform/SettingsStore.h"

namespace {

constexpr const char* kAlsaDefault = "default";

struct Driver {
    SoundBackend::SourceFactory source;
    SoundBackend::SinkFactory sink;
};

template <typename Stream>
std::unique_ptr<Stream> OpenWith(std::unique_ptr<Stream> stream, const std::string& name, std::string* error) {
    if (!stream->Open(name, error)) return nullptr;
    return stream;
}

std::map<std::string, Driver>& Drivers() {
    static std::map<std::string, Driver> drivers = {
        {"wav",
         {[](const std::string& path, std::string* error) -> std::unique_ptr<PcmSource> {
              return OpenWith(std::make_unique<WavFileSource>(), path, error);
          },
          [](const std::string& path, std::string* error) -> std::unique_ptr<PcmSink> {
              return OpenWith(std::make_unique<WavFileSink>(), path, error);
          }}},
    };
    return drivers;
}

std::mutex& DriversLock() {
    static std::mutex lock;
    return lock;
}

// The registered driver for "prefix:rest" names, with rest in *path.
const Driver* DriverFor(const std::string& device, std::string* path) {
    std::size_t colon = device.find(':');
    if (colon == std::string::npos) return nullptr;
    std::lock_guard<std::mutex> guard(DriversLock());
    auto found = Drivers().find(device.substr(0, colon));
    if (found == Drivers().end()) return nullptr;
    *path = device.substr(colon + 1);
    return &found->second;
}

void Report(const char* direction, const std::string& device, const std::string& reason, const char* instead) {
    std::fprintf(stderr, "audio: cannot open %s device '%s' (%s)%s\n", direction, device.c_str(), reason.c_str(),
                 instead);
}

template <typename Stream, typename OpenNamed, typename Fallback>
std::unique_ptr<Stream> OpenConfigured(SoundBackend::Direction direction, OpenNamed openNamed, Fallback fallback,
                                       std::string* error) {
    const char* name = direction == SoundBackend::Direction::Input ? "input" : "output";
    std::string device = SoundBackend::ConfiguredDevice(direction);
    bool configured = !device.empty();
    if (!configured) device = kAlsaDefault;
    std::string reason;
    if (auto stream = openNamed(device, &reason)) return stream;
    if (!configured) {
        Report(name, device, reason,
               direction == SoundBackend::Direction::Input ? "; recording silence instead"
                                                           : "; discarding playback instead");
        return fallback();
    }
    Report(name, device, reason, "");
    *error = "cannot open " + std::string(name) + " device '" + device + "' (" + reason + ")";
    return nullptr;
}

}  // namespace

std::string SoundBackend::ConfiguredDevice(Direction direction) {
    std::string device;
    SettingsStore::ReadText(settings::kAudioInfo, direction == Direction::Input ? "InputDevice" : "OutputDevice",
                            device);
    return device;
}

std::vector<SoundDevice> SoundBackend::Devices(Direction direction) {
    const bool capture = direction == Direction::Input;
    std::vector<SoundDevice> devices = alsa::DeviceHints(capture);
    std::vector<SoundDevice> server = soundserver::Devices(capture);
    devices.insert(devices.end(), server.begin(), server.end());
    return devices;
}

std::unique_ptr<PcmSource> SoundBackend::OpenSource(const std::string& device, std::string* error) {
    std::string path;
    if (const Driver* driver = DriverFor(device, &path)) return driver->source(path, error);
    return OpenWith(std::make_unique<AlsaSource>(), device.empty() ? kAlsaDefault : device, error);
}

std::unique_ptr<PcmSink> SoundBackend::OpenSink(const std::string& device, std::string* error) {
    std::string path;
    if (const Driver* driver = DriverFor(device, &path)) return driver->sink(path, error);
    return OpenWith(std::make_unique<AlsaSink>(), device.empty() ? kAlsaDefault : device, error);
}

std::unique_ptr<PcmSource> SoundBackend::OpenInput(std::string* error) {
    return OpenConfigured<PcmSource>(
        Direction::Input, [](const std::string& d, std::string* e) { return OpenSource(d, e); },
        []() -> std::unique_ptr<PcmSource> { return std::make_unique<SilenceSource>(); }, error);
}

std::unique_ptr<PcmSink> SoundBackend::OpenOutput(std::string* error) {
    std::unique_ptr<PcmSink> sink = OpenConfigured<PcmSink>(
        Direction::Output, [](const std::string& d, std::string* e) { return OpenSink(d, e); },
        []() -> std::unique_ptr<PcmSink> { return std::make_unique<DiscardSink>(); }, error);
    if (!sink) return nullptr;
    return std::make_unique<GainSink>(std::move(sink), PlaybackGain::Phone());
}

void SoundBackend::RegisterDriver(const std::string& prefix, SourceFactory source, SinkFactory sink) {
    std::lock_guard<std::mutex> guard(DriversLock());
    Drivers()[prefix] = Driver{std::move(source), std::move(sink)};
}
