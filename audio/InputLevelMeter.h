#pragma once
// How loud a recording device is, for the settings dialog's level meter
// while the dialog is open: a thread of its own reads the device and keeps
// the peak of the last block read. Start and Stop run on the UI thread.

#include <atomic>
#include <memory>
#include <string>

#include "audio/PcmSource.h"
#include "platform/WorkerThread.h"

class InputLevelMeter {
  public:
    static constexpr int kBlockSamples = 400;  // 50 ms: the meter's pace

    InputLevelMeter() = default;
    ~InputLevelMeter() { Stop(); }
    InputLevelMeter(const InputLevelMeter&) = delete;
    InputLevelMeter& operator=(const InputLevelMeter&) = delete;

    // Measures device (an AUDIOINFO name), stopping the one measured
    // before. False, with the reason, when it cannot be opened.
    bool Start(const std::string& device, std::string* error);
    void Stop();
    // The largest sample of the last block, 0..32767; 0 while stopped.
    int Peak() const { return peak_.load(); }

  private:
    static int ReadProcedure(WorkerThread* thread);

    std::unique_ptr<PcmSource> source_;  // the reader's while it runs
    WorkerThread reader_;
    std::atomic<int> peak_{0};  // written by the reader, read on the UI thread
};
