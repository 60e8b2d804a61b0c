#pragma once
// The video of a call in both directions (the operations the call manager
// and the main window drive). All operations run on the UI thread, except
// SetBudget, which the control receive thread may call too.

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/MessageTarget.h"

class VideoChannel {
public:
    VideoChannel();
    ~VideoChannel();
    VideoChannel(const VideoChannel&) = delete;
    VideoChannel& operator=(const VideoChannel&) = delete;

    void SetNotify(MessageTarget* window, unsigned message);
    void ListenVideo(int localPort);
    void ConnectVideo(const std::string& peerAddress, int peerPort);
    void DisconnectVideo();
    void StopListening();
    // Bytes per second for the own video from the next frame on.
    void SetBudget(std::int32_t bytesPerSecond) { budget_.store(bytesPerSecond); }
    std::int32_t Budget() const { return budget_.load(); }
    void OnSocketEvent(WParam code, LParam data);
    void PauseVideo();
    void ResumeVideo();
    void UpdateQuality();
    // 1 while own frames are captured and compressed.
    int IsActive() const;

private:
    std::atomic<std::int32_t> budget_{0};  // written by the UI and control receive threads, read by the compress thread
};
