#include "audio/alsa/AlsaMixer.h"

#include <alsa/asoundlib.h>

#include <QSocketNotifier>

#include "audio/alsa/AlsaPcm.h"

namespace {

snd_mixer_elem_t* FindElement(snd_mixer_t* mixer, const char* name) {
    snd_mixer_selem_id_t* id = nullptr;
    snd_mixer_selem_id_alloca(&id);
    snd_mixer_selem_id_set_index(id, 0);
    snd_mixer_selem_id_set_name(id, name);
    snd_mixer_elem_t* element = snd_mixer_find_selem(mixer, id);
    if (element && (snd_mixer_selem_has_playback_volume(element) || snd_mixer_selem_has_playback_switch(element))) {
        return element;
    }
    return nullptr;
}

}  // namespace

std::string AlsaMixer::MixerNameFor(const std::string& outputDevice) {
    // "hw:1", "plughw:1,0", "hw:CARD=PCH,DEV=0" name their card after the colon.
    std::size_t colon = outputDevice.find(':');
    if (colon == std::string::npos || outputDevice.find("hw:") == std::string::npos) return "default";
    std::string card = outputDevice.substr(colon + 1);
    if (card.rfind("CARD=", 0) == 0) card = card.substr(5);
    card = card.substr(0, card.find_first_of(",:"));
    return "hw:" + card;
}

std::unique_ptr<AlsaMixer> AlsaMixer::Open(const std::string& outputDevice) {
    alsa::QuietLibraryErrors();
    snd_mixer_t* mixer = nullptr;
    if (snd_mixer_open(&mixer, 0) < 0) return nullptr;
    if (snd_mixer_attach(mixer, MixerNameFor(outputDevice).c_str()) < 0 ||
        snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 || snd_mixer_load(mixer) < 0) {
        snd_mixer_close(mixer);
        return nullptr;
    }
    snd_mixer_elem_t* element = FindElement(mixer, "Master");
    if (!element) element = FindElement(mixer, "PCM");
    if (!element) {
        snd_mixer_close(mixer);
        return nullptr;
    }
    return std::unique_ptr<AlsaMixer>(new AlsaMixer(mixer, element));
}

AlsaMixer::AlsaMixer(snd_mixer_t* mixer, snd_mixer_elem_t* element) : mixer_(mixer), element_(element) {
    int count = snd_mixer_poll_descriptors_count(mixer_);
    std::vector<pollfd> fds(static_cast<std::size_t>(count > 0 ? count : 0));
    if (count > 0) snd_mixer_poll_descriptors(mixer_, fds.data(), static_cast<unsigned>(count));
    for (const pollfd& fd : fds) {
        auto notifier = std::make_unique<QSocketNotifier>(fd.fd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { HandleEvents(); });
        notifiers_.push_back(std::move(notifier));
    }
}

AlsaMixer::~AlsaMixer() {
    notifiers_.clear();
    snd_mixer_close(mixer_);
}

void AlsaMixer::HandleEvents() {
    snd_mixer_handle_events(mixer_);
    if (changed_) changed_();
}

bool AlsaMixer::HasVolume() const { return snd_mixer_selem_has_playback_volume(element_); }
bool AlsaMixer::HasSwitch() const { return snd_mixer_selem_has_playback_switch(element_); }

bool AlsaMixer::VolumeRange(std::int64_t* min, std::int64_t* max) const {
    long low = 0, high = 0;
    if (!HasVolume() || snd_mixer_selem_get_playback_volume_range(element_, &low, &high) < 0) return false;
    *min = low;
    *max = high;
    return true;
}

bool AlsaMixer::ReadVolume(std::int64_t* value) const {
    long volume = 0;
    if (!HasVolume() || snd_mixer_selem_get_playback_volume(element_, SND_MIXER_SCHN_FRONT_LEFT, &volume) < 0) {
        return false;
    }
    *value = volume;
    return true;
}

bool AlsaMixer::WriteVolume(std::int64_t value) {
    return HasVolume() && snd_mixer_selem_set_playback_volume_all(element_, static_cast<long>(value)) == 0;
}

bool AlsaMixer::ReadSwitch(bool* on) const {
    int value = 0;
    if (!HasSwitch() || snd_mixer_selem_get_playback_switch(element_, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0) {
        return false;
    }
    *on = value != 0;
    return true;
}

bool AlsaMixer::WriteSwitch(bool on) {
    return HasSwitch() && snd_mixer_selem_set_playback_switch_all(element_, on ? 1 : 0) == 0;
}

void AlsaMixer::OnChange(std::function<void()> changed) { changed_ = std::move(changed); }
