// The ALSA mixer code against ALSA's simple-mixer API. Without a sound card
// there is no control to attach to (a softvol control needs a card), so the
// test registers its own simple elements in a real snd_mixer_t through the
// mixer abstraction interface: AlsaMixer's element lookup and every
// snd_mixer_selem call it makes run unchanged, and the mixer control's level
// arithmetic is checked against what reaches the element.
#include <alsa/asoundlib.h>
// The abstraction header names a parameter "class"; it is C, not C++.
#define class class_
#include <alsa/mixer_abst.h>
#undef class
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/MixerControl.h"
#include "audio/MixerLevel.h"
#include "audio/alsa/AlsaMixer.h"

namespace {

// One simple element: the selem header ALSA reads first, then its state.
struct TestElement {
    sm_selem_t selem{};
    std::string name;
    long min = 0, max = 0;
    int channels = 2;
    long volume[2] = {0, 0};
    int on[2] = {1, 1};
};

TestElement* Of(snd_mixer_elem_t* elem) { return static_cast<TestElement*>(snd_mixer_elem_get_private(elem)); }

int Is(snd_mixer_elem_t* elem, int, int cmd, int val) {
    switch (cmd) {
        case SM_OPS_IS_ACTIVE:
            return 1;
        case SM_OPS_IS_MONO:
            return Of(elem)->channels == 1;
        case SM_OPS_IS_CHANNEL:
            return val >= 0 && val < Of(elem)->channels;
        default:
            return 0;
    }
}
int GetRange(snd_mixer_elem_t* elem, int, long* min, long* max) {
    *min = Of(elem)->min;
    *max = Of(elem)->max;
    return 0;
}
int GetVolume(snd_mixer_elem_t* elem, int, snd_mixer_selem_channel_id_t channel, long* value) {
    if (channel >= Of(elem)->channels) return -EINVAL;
    *value = Of(elem)->volume[channel];
    return 0;
}
int SetVolume(snd_mixer_elem_t* elem, int, snd_mixer_selem_channel_id_t channel, long value) {
    if (channel >= Of(elem)->channels) return -EINVAL;
    Of(elem)->volume[channel] = value;
    return 0;
}
int GetSwitch(snd_mixer_elem_t* elem, int, snd_mixer_selem_channel_id_t channel, int* value) {
    if (channel >= Of(elem)->channels) return -EINVAL;
    *value = Of(elem)->on[channel];
    return 0;
}
int SetSwitch(snd_mixer_elem_t* elem, int, snd_mixer_selem_channel_id_t channel, int value) {
    if (channel >= Of(elem)->channels) return -EINVAL;
    Of(elem)->on[channel] = value;
    return 0;
}

sm_elem_ops kOps = [] {
    sm_elem_ops ops{};
    ops.is = Is;
    ops.get_range = GetRange;
    ops.get_volume = GetVolume;
    ops.set_volume = SetVolume;
    ops.get_switch = GetSwitch;
    ops.set_switch = SetSwitch;
    return ops;
}();

// A mixer holding the given elements (in this order), as a card's would.
class TestMixer {
  public:
    explicit TestMixer(std::vector<TestElement>& elements) {
        snd_mixer_open(&mixer_, 0);
        snd_mixer_class_malloc(&class_);
        snd_mixer_class_set_compare(class_, snd_mixer_selem_compare);
        snd_mixer_class_register(class_, mixer_);
        for (TestElement& e : elements) {
            snd_mixer_selem_id_malloc(&e.selem.id);
            snd_mixer_selem_id_set_name(e.selem.id, e.name.c_str());
            snd_mixer_selem_id_set_index(e.selem.id, 0);
            e.selem.ops = &kOps;
            snd_mixer_elem_t* elem = nullptr;
            snd_mixer_elem_new(&elem, SND_MIXER_ELEM_SIMPLE, 0, &e.selem,
                               [](snd_mixer_elem_t* elem) { snd_mixer_selem_id_free(Of(elem)->selem.id); });
            snd_mixer_elem_add(elem, class_);
        }
    }
    // The AlsaMixer takes the mixer over (and closes it).
    std::unique_ptr<AlsaMixer> Adopt() { return AlsaMixer::FromMixer(mixer_); }

  private:
    snd_mixer_t* mixer_ = nullptr;
    snd_mixer_class_t* class_ = nullptr;
};

TestElement Element(const std::string& name, unsigned caps, long min = 0, long max = 87, int channels = 2) {
    TestElement e;
    e.name = name;
    e.selem.caps = caps;
    e.min = min;
    e.max = max;
    e.channels = channels;
    return e;
}

constexpr unsigned kVolumeAndSwitch = SM_CAP_PVOLUME | SM_CAP_PSWITCH;

// Which element the mixer takes: Master, else PCM, and only one that has a
// playback volume or switch.
TEST(AlsaMixerLookup, TakesMasterElsePcmAndOnlyAPlaybackControl) {
    struct Case {
        const char* what;
        std::vector<TestElement> elements;
        int chosen;  // index into elements, -1: no mixer
    };
    std::vector<Case> cases;
    cases.push_back({"Master and PCM", {Element("PCM", kVolumeAndSwitch), Element("Master", kVolumeAndSwitch)}, 1});
    cases.push_back({"PCM only", {Element("Headphone", kVolumeAndSwitch), Element("PCM", SM_CAP_PVOLUME)}, 1});
    cases.push_back({"capture-only Master", {Element("Master", SM_CAP_CVOLUME), Element("PCM", SM_CAP_PSWITCH)}, 1});
    cases.push_back({"neither", {Element("Headphone", kVolumeAndSwitch), Element("Capture", SM_CAP_CVOLUME)}, -1});
    for (Case& c : cases) {
        TestMixer mixer(c.elements);
        std::unique_ptr<AlsaMixer> alsa = mixer.Adopt();
        if (c.chosen < 0) {
            EXPECT_EQ(alsa, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(alsa, nullptr) << c.what;
        const TestElement& chosen = c.elements[std::size_t(c.chosen)];
        EXPECT_EQ(alsa->HasVolume(), (chosen.selem.caps & SM_CAP_PVOLUME) != 0) << c.what;
        EXPECT_EQ(alsa->HasSwitch(), (chosen.selem.caps & SM_CAP_PSWITCH) != 0) << c.what;
        if (alsa->HasSwitch()) {
            ASSERT_TRUE(alsa->WriteSwitch(false)) << c.what;
            EXPECT_EQ(chosen.on[0], 0) << c.what << ": the switch went to another element";
        } else {
            ASSERT_TRUE(alsa->WriteVolume(5)) << c.what;
            EXPECT_EQ(chosen.volume[0], 5) << c.what << ": the volume went to another element";
        }
    }
}

// The control bar's 0..10 levels on the element's raw range, for stereo
// and mono elements and ranges that do not start at 0; mute is the switch.
TEST(AlsaMixerLevels, LevelsReachEveryChannelAndReadBackAsWritten) {
    struct Range {
        long min, max;
        int channels;
    };
    for (Range r : {Range{0, 87, 2}, Range{-12, 31, 2}, Range{0, 255, 1}, Range{0, 10, 2}}) {
        std::vector<TestElement> elements{Element("Master", kVolumeAndSwitch, r.min, r.max, r.channels)};
        for (int ch = 0; ch < r.channels; ++ch) elements[0].on[ch] = 0;  // muted before the phone starts
        TestMixer mixer(elements);
        MixerControl control;
        control.Open(nullptr, mixer.Adopt());
        const TestElement& e = elements[0];
        for (int ch = 0; ch < r.channels; ++ch) EXPECT_EQ(e.on[ch], 1) << "opening unmutes channel " << ch;
        for (int level = 0; level <= mixerlevel::kMaxLevel; ++level) {
            ASSERT_TRUE(control.SetVolume(level));
            for (int ch = 0; ch < r.channels; ++ch) {
                EXPECT_EQ(e.volume[ch], mixerlevel::ToValue(r.min, r.max, level))
                    << "range " << r.min << ".." << r.max << " level " << level << " channel " << ch;
            }
            int read = -1;
            ASSERT_EQ(control.ReadVolume(read), 1);
            EXPECT_EQ(read, level) << "range " << r.min << ".." << r.max;
        }
        ASSERT_TRUE(control.SetMute(true));
        for (int ch = 0; ch < r.channels; ++ch) EXPECT_EQ(e.on[ch], 0);
        ASSERT_TRUE(control.SetMute(false));
        for (int ch = 0; ch < r.channels; ++ch) EXPECT_EQ(e.on[ch], 1);
        control.Close();
    }
}

}  // namespace
