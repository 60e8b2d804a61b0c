#include "audio/wavfile/WavFileSource.h"

#include <algorithm>

void WavFileSource::Produce(std::int16_t* samples, int count) {
    int got = reader_.Read(samples, count);
    std::fill(samples + got, samples + count, 0);
}
