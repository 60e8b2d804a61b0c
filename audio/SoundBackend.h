#pragma once
// Chooses and opens the sound driver for a device name:
//   "wav:PATH"  the WAV-file driver (records from PATH, plays into PATH);
//   "" or any other name  ALSA, the empty name meaning "default".
// Further drivers (the tests' fakes) register under a name prefix of their own.
//
// The device names come from AUDIOINFO "InputDevice" and "OutputDevice". When
// those are empty and ALSA's default device cannot be opened (a machine
// without a sound card), the streams fall back to silence and discard at the
// pace of a real device, with one line on stderr saying so; an explicitly
// named device that fails makes the open fail. Opening runs on the UI thread.

#include <functional>
#include <memory>
#include <string>

#include <vector>

#include "audio/PcmSink.h"
#include "audio/PcmSource.h"
#include "audio/SoundDevice.h"

class SoundBackend {
  public:
    enum class Direction { Input, Output };

    using SourceFactory = std::function<std::unique_ptr<PcmSource>(const std::string& path, std::string* error)>;
    using SinkFactory = std::function<std::unique_ptr<PcmSink>(const std::string& path, std::string* error)>;

    // The AUDIOINFO setting for the direction (may be empty).
    static std::string ConfiguredDevice(Direction direction);
    // The devices to choose from: ALSA's default first, ALSA's other
    // devices, then the sound server's where one runs. UI thread.
    static std::vector<SoundDevice> Devices(Direction direction);

    // Open the configured device. Null on failure, with the reason (device
    // name and the driver's text) in *error, which is also written to stderr.
    // The output is the phone's playback: it plays through the phone's own
    // volume (PlaybackGain::Phone).
    static std::unique_ptr<PcmSource> OpenInput(std::string* error);
    static std::unique_ptr<PcmSink> OpenOutput(std::string* error);

    // Open a named device, without the fallback.
    static std::unique_ptr<PcmSource> OpenSource(const std::string& device, std::string* error);
    static std::unique_ptr<PcmSink> OpenSink(const std::string& device, std::string* error);

    // Makes names "prefix:REST" open through the given factories (with REST).
    static void RegisterDriver(const std::string& prefix, SourceFactory source, SinkFactory sink);
};
