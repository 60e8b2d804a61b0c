#pragma once
// The two talkers of the echo tests, spoken once per test program: the far
// end, whose voice comes back as echo, and the near end beside the
// microphone (empty when espeak-ng or sox is missing).

#include <QTemporaryDir>

#include "tests/audio/SpeechMatch.h"

namespace echo_talkers {

struct Talkers {
    speech::Samples far, near;
};

inline const Talkers& Speech() {
    static Talkers talkers = [] {
        static QTemporaryDir dir;
        const std::string d = dir.path().toStdString();
        Talkers t;
        t.far = speech::ReadWav(speech::MakeSpeech(
            d, "far", "one two three four five six seven eight nine ten. The weather today is cold and clear."));
        t.near = speech::ReadWav(
            speech::MakeSpeech(d, "near", "the quick brown fox jumps over the lazy dog, she sells sea shells."));
        return t;
    }();
    return talkers;
}

}  // namespace echo_talkers
