#pragma once
// Records the user's speech in the GSM 06.10 wave format (65-byte blocks of
// 320 samples, 8000 Hz mono) and adds each filled buffer to the target queue
// as one entry. Start(6) makes six buffers of 198 bytes, each delivering
// three blocks: 195 bytes, 120 ms of speech.
//
// All operations run on the UI thread; the recording callback runs on the
// recorder's device thread and reads only the recording flag, the target
// queue and its own buffer.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "audio/WaveBuffer.h"
#include "audio/WaveInPort.h"

class EchoPath;
class FrameQueue;

class WaveInDevice {
  public:
    // echo: where captured samples are cleaned (not owned; may be null).
    explicit WaveInDevice(EchoPath* echo = nullptr) : echo_(echo) {}
    ~WaveInDevice();
    WaveInDevice(const WaveInDevice&) = delete;
    WaveInDevice& operator=(const WaveInDevice&) = delete;

    bool Open();
    bool Start(int bufferCount);
    bool Stop();
    void Release();
    bool Close();

    bool IsOpen() const { return port_ != nullptr; }
    // Set before Start; not owned.
    void SetTargetQueue(FrameQueue* queue) { targetQueue_.store(queue); }
    // Why the last Open failed (device name and the driver's reason).
    const std::string& LastError() const { return lastError_; }
    std::size_t BufferCount() const { return buffers_.size(); }

  private:
    static void RecordingCallback(WaveInPort* port, unsigned message, void* instance, WaveBuffer* buffer);

    std::atomic<bool> recording_{false};                    // written on the UI thread, read by the callback
    std::atomic<FrameQueue*> targetQueue_{nullptr};         // written on the UI thread, read by the callback
    std::vector<WaveBuffer> buffers_;                       // UI thread; the device holds queued ones
    std::vector<std::unique_ptr<unsigned char[]>> memory_;  // the buffers' data areas
    EchoPath* const echo_;
    std::unique_ptr<WaveInPort> port_;  // the device handle; UI thread
    std::string lastError_;
};
