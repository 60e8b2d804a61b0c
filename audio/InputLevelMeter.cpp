#include "audio/InputLevelMeter.h"

#include <algorithm>
#include <cstdlib>

#include "audio/SoundBackend.h"

bool InputLevelMeter::Start(const std::string& device, std::string* error) {
    Stop();
    source_ = SoundBackend::OpenSource(device, error);
    if (!source_ || !source_->Start()) {
        source_.reset();
        return false;
    }
    return reader_.Start(&InputLevelMeter::ReadProcedure, this) != 0;
}

void InputLevelMeter::Stop() {
    if (reader_.Running()) reader_.Stop();
    if (source_) source_->Stop();
    source_.reset();
    peak_.store(0);
}

int InputLevelMeter::ReadProcedure(WorkerThread* thread) {
    auto* self = static_cast<InputLevelMeter*>(thread->Context());
    std::int16_t block[kBlockSamples];
    while (thread->Running()) {
        int read = self->source_->Read(block, kBlockSamples, 50);
        if (read < 0) break;  // the device failed: the meter stays where it was
        if (read == 0) continue;
        int peak = 0;
        for (int i = 0; i < read; ++i) peak = std::max(peak, std::abs(int(block[i])));
        self->peak_.store(std::min(peak, 32767));
    }
    return 0;
}
