#pragma once
// The sound card's recorder in the GSM 06.10 wave format: it captures PCM from
// the configured sound driver, codes it into 65-byte blocks (two frames, 40 ms
// each block) and fills the queued buffers with whole blocks, oldest buffer
// first. A buffer goes back to its owner through the callback, on the device
// thread, as soon as it cannot take another whole block. Blocks captured while
// no buffer is queued are lost, as on a real device.
//
// Every operation but the callback runs on the owner's (UI) thread. Captured
// samples go through the echo path (when given) before they are coded.

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "audio/PcmSource.h"
#include "audio/WaveBuffer.h"
#include "audio/gsm/Gsm610Codec.h"
#include "platform/WorkerThread.h"

class EchoPath;

class WaveInPort {
  public:
    using Callback = void (*)(WaveInPort* port, unsigned message, void* instance, WaveBuffer* buffer);

    // Opens the AUDIOINFO input device and sets the echo path (may be null)
    // up from the AUDIOINFO settings. Null, with the reason, when it cannot.
    static std::unique_ptr<WaveInPort> Open(Callback callback, void* instance, EchoPath* echo, std::string* error);
    WaveInPort(std::unique_ptr<PcmSource> source, Callback callback, void* instance, EchoPath* echo = nullptr);
    ~WaveInPort();
    WaveInPort(const WaveInPort&) = delete;
    WaveInPort& operator=(const WaveInPort&) = delete;

    bool PrepareHeader(WaveBuffer* buffer);
    // Refused while the device holds the buffer.
    bool UnprepareHeader(WaveBuffer* buffer);
    // Refused for an unprepared buffer and one too small for a whole block.
    bool AddBuffer(WaveBuffer* buffer);
    bool Start();
    // Stops capturing; the buffer being filled comes back with what it holds.
    bool Stop();
    // Stops capturing and gives every queued buffer back.
    bool Reset();

  private:
    static int DeviceProcedure(WorkerThread* thread);
    void CaptureBlock(const std::int16_t* samples);
    // Takes the oldest queued buffer off the queue and hands it back.
    void ReturnOldest();

    std::unique_ptr<PcmSource> source_;  // the device thread's while it runs
    Gsm610Codec encoder_;                // device thread
    const Callback callback_;
    void* const instance_;
    EchoPath* const echo_;  // not owned; used by the device thread
    std::mutex queueLock_;
    std::deque<WaveBuffer*> queue_;  // guarded by queueLock_
    WorkerThread deviceThread_;
};
