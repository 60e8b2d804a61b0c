#pragma once
// The sound card's player in the GSM 06.10 wave format: written buffers of
// whole 65-byte blocks are decoded and played through the configured sound
// driver strictly in the order written, and each goes back to its owner
// through the callback, on the device thread, once the driver has taken its
// last sample. Bytes behind the last whole block of a buffer are not played.
//
// Every operation but the callback runs on the owner's (UI) thread, except
// Write, which the owner may call from one thread of its own. Every decoded
// block is shown to the echo path (when given) on its way to the driver.

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "audio/PcmSink.h"
#include "audio/WaveBuffer.h"
#include "audio/gsm/Gsm610Codec.h"
#include "platform/Event.h"
#include "platform/WorkerThread.h"

class EchoPath;

class WaveOutPort {
  public:
    using Callback = void (*)(WaveOutPort* port, unsigned message, void* instance, WaveBuffer* buffer);

    // Opens the AUDIOINFO output device. Null, with the reason, when it cannot.
    static std::unique_ptr<WaveOutPort> Open(Callback callback, void* instance, EchoPath* echo, std::string* error);
    WaveOutPort(std::unique_ptr<PcmSink> sink, Callback callback, void* instance, EchoPath* echo = nullptr);
    ~WaveOutPort();
    WaveOutPort(const WaveOutPort&) = delete;
    WaveOutPort& operator=(const WaveOutPort&) = delete;

    bool PrepareHeader(WaveBuffer* buffer);
    bool UnprepareHeader(WaveBuffer* buffer);  // refused while the device holds it
    bool Write(WaveBuffer* buffer);            // refused for an unprepared buffer
    // Stops playing and gives every written buffer back; the port stays usable.
    void Reset();

  private:
    static int DeviceProcedure(WorkerThread* thread);
    bool PlayBlock(const unsigned char* block, const WorkerThread* thread);
    void ReturnOldest();

    std::unique_ptr<PcmSink> sink_;  // device thread while it runs; Reset in between
    Gsm610Codec decoder_;            // device thread
    const Callback callback_;
    void* const instance_;
    EchoPath* const echo_;  // not owned; used by the device thread
    std::mutex queueLock_;
    std::deque<WaveBuffer*> written_;  // guarded by queueLock_; oldest first
    Event writtenEvent_;               // set by Write, reset by the device thread when nothing is left
    WorkerThread deviceThread_;
};
