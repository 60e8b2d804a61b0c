#include "audio/alsa/AlsaMixer.h"

#include <alsa/asoundlib.h>

#include <QSocketNotifier>
#include <cctype>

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

std::string Unquoted(const std::string& text) {
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

// The value of KEY=value in a comma-separated argument list, or empty.
std::string NamedArgument(const std::string& arguments, const std::string& key) {
    std::size_t start = 0;
    while (start <= arguments.size()) {
        std::size_t end = arguments.find(',', start);
        if (end == std::string::npos) end = arguments.size();
        std::string argument = arguments.substr(start, end - start);
        if (argument.size() > key.size() && argument.compare(0, key.size(), key) == 0 && argument[key.size()] == '=') {
            return Unquoted(argument.substr(key.size() + 1));
        }
        start = end + 1;
    }
    return {};
}

// A card index or id ("1", "PCH", "Audio_1"): nothing that could reach
// ALSA's name parser as more than one card.
bool IsCardName(const std::string& card) {
    if (card.empty() || card.size() > 31) return false;
    for (char c : card) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    }
    return true;
}

}  // namespace

std::string AlsaMixer::MixerNameFor(const std::string& outputDevice) {
    // ALSA names are "pcm" or "pcm:arguments", the arguments either named
    // ("CARD=PCH,DEV=0") or in order ("1,0"). Every card-bound device
    // (hw, plughw, sysdefault, front, dmix, ...) takes the card first; plug
    // takes the device it converts for, which may name a card in turn.
    std::string name = outputDevice;
    for (int depth = 0; depth < 4; ++depth) {
        std::size_t colon = name.find(':');
        if (colon == std::string::npos) return "default";
        std::string pcm = name.substr(0, colon);
        std::string arguments = Unquoted(name.substr(colon + 1));
        if (pcm == "plug") {
            name = arguments;
            continue;
        }
        std::string first = arguments.substr(0, arguments.find(','));
        std::string card = first.find('=') == std::string::npos ? Unquoted(first) : NamedArgument(arguments, "CARD");
        return IsCardName(card) ? "hw:" + card : "default";
    }
    return "default";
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
    return FromMixer(mixer);
}

std::unique_ptr<AlsaMixer> AlsaMixer::FromMixer(snd_mixer_t* mixer) {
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
