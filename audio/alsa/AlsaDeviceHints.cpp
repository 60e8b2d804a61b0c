#include "audio/alsa/AlsaDeviceHints.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdlib>

#include "audio/alsa/AlsaPcm.h"

namespace alsa {

namespace {

// A hint's field, freed as ALSA asks.
std::string Field(const void* hint, const char* id) {
    char* value = snd_device_name_get_hint(hint, id);
    std::string text = value ? value : "";
    std::free(value);
    return text;
}

// The devices a user picks from: ALSA's default, the sound servers ALSA
// plays through, and each device of each card (through the plug layer,
// which converts for it). ALSA also hints its converter and effect plugins
// and several views of every card; those are no choice for a user.
bool IsChoice(const std::string& name) {
    return name == "default" || name == "pulse" || name == "pipewire" || name.rfind("plughw:", 0) == 0;
}

}  // namespace

std::vector<SoundDevice> DeviceHints(bool capture) {
    QuietLibraryErrors();
    std::vector<SoundDevice> devices;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) == 0) {
        for (void** hint = hints; *hint; ++hint) {
            const std::string direction = Field(*hint, "IOID");  // empty: both
            if (!direction.empty() && direction != (capture ? "Input" : "Output")) continue;
            SoundDevice device{Field(*hint, "NAME"), Field(*hint, "DESC")};
            device.description = device.description.substr(0, device.description.find('\n'));
            if (!IsChoice(device.name)) continue;
            devices.push_back(device);
        }
        snd_device_name_free_hint(hints);
    }
    auto isDefault = [](const SoundDevice& d) { return d.name == "default"; };
    auto found = std::find_if(devices.begin(), devices.end(), isDefault);
    SoundDevice first = found == devices.end() ? SoundDevice{"default", {}} : *found;
    devices.erase(std::remove_if(devices.begin(), devices.end(), isDefault), devices.end());
    devices.insert(devices.begin(), first);
    return devices;
}

}  // namespace alsa
