#include "audio/alsa/AlsaPcm.h"

#include <alsa/asoundlib.h>

#include <mutex>

#include "audio/PcmFormat.h"

namespace {

constexpr unsigned kLatencyUs = 100000;  // device buffer: 100 ms

void QuietErrors(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

namespace alsa {

std::string PlugName(const std::string& device) {
    if (device.rfind("hw:", 0) == 0) return "plug" + device;
    return device;
}

void QuietLibraryErrors() {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(QuietErrors); });
}

snd_pcm_t* OpenPcm(const std::string& device, bool capture, std::string* error) {
    QuietLibraryErrors();
    snd_pcm_t* pcm = nullptr;
    int result = snd_pcm_open(&pcm, PlugName(device).c_str(),
                              capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (result < 0) {
        *error = snd_strerror(result);
        return nullptr;
    }
    result = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, pcm::kChannels,
                                pcm::kSampleRate, 1, kLatencyUs);
    if (result < 0) {
        *error = snd_strerror(result);
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

int Delay(snd_pcm_t* pcm) {
    snd_pcm_sframes_t frames = 0;
    if (snd_pcm_delay(pcm, &frames) < 0 || frames < 0) return 0;
    return static_cast<int>(frames);
}

bool Recover(snd_pcm_t* pcm, int error) { return snd_pcm_recover(pcm, error, 1) == 0; }

long WaitReady(snd_pcm_t* pcm, int timeoutMs) {
    int ready = snd_pcm_wait(pcm, timeoutMs);
    if (ready < 0) return Recover(pcm, ready) ? 0 : -1;
    snd_pcm_sframes_t frames = snd_pcm_avail_update(pcm);
    if (frames < 0) return Recover(pcm, static_cast<int>(frames)) ? 0 : -1;
    return frames;
}

}  // namespace alsa
