#pragma once
// The voice of a call in both directions over UDP.
//
// Outgoing: the recorder adds each 120 ms delivery (195 bytes of GSM 06.10)
// to the queue; the sending thread sends each entry as one VoiceFrame
// datagram to the peer's voice port (6120 + (1 - role)). Incoming: the
// receiving socket, bound to 6120 + role, plays every timely VoiceFrame from
// the call's peer through the player (ten buffers, 1.2 s at most).
//
// The voice switch: VoiceOn checks that the recorder opens; the recorder is
// open only while sending, which starts when the switch is on and the
// sender is there, with notice 7 to the main window (WM_USER+1003);
// stopping sends notice 8 and closes the recorder. A call whose sender
// connects while the switch is on opens the recorder, so every call of a
// run carries voice while the switch is on, and no microphone is open
// between calls.
//
// All operations run on the UI thread. Order of shutting down: the recorder
// is stopped and released before the sending thread stops, the queue is
// cleared after it; the receiving socket (and its thread) closes before the
// player.

#include <atomic>
#include <mutex>
#include <string>

#include "audio/AudioSocket.h"
#include "audio/EchoPath.h"
#include "audio/VoicePlayout.h"
#include "audio/WaveInDevice.h"
#include "audio/WaveOutDevice.h"
#include "platform/MessageTarget.h"
#include "platform/WorkerThread.h"
#include "wire/FrameQueue.h"

class AudioChannel {
  public:
    AudioChannel();
    ~AudioChannel();
    AudioChannel(const AudioChannel&) = delete;
    AudioChannel& operator=(const AudioChannel&) = delete;

    void SetNotifyTarget(MessageTarget* window, unsigned message);
    // Voice is taken only from the peer's address and voice port.
    int OpenReceiver(int localPort, const std::string& peerAddress, int peerPort);
    int ConnectSender(const std::string& peerAddress, int peerPort);
    void CloseSender();
    void CloseReceiver();
    int VoiceOn();
    void VoiceOff();
    long OnSocketNotify(WParam code, LParam value);

    // Called by the receiving socket's thread with each voice message from
    // the peer, and after each pass over the socket to start the player.
    // The player asks for each further block itself, from its device thread,
    // as it gives the one before back. FeedPlayer returns the milliseconds
    // after which it wants to be called again (a starting stream's first
    // block, a player that refused a block), -1 when not before more voice
    // arrives.
    void PlayReceived(std::uint32_t stamp, const unsigned char* data, std::uint32_t length);
    int FeedPlayer();

    bool IsSending() const { return sending_.load(); }
    // When the peer's voice was last heard (MonotonicMs; 0: not yet).
    std::int64_t LastPeerSignMs() const { return receiver_.LastHeardMs(); }

  private:
    bool StartSending();
    void StopSending();
    bool OpenPlayback();
    void ClosePlayback();
    bool OpenRecorder();
    void CloseRecorder();
    static int SendProcedure(WorkerThread* thread);

    MessageTarget* notifyWindow_ = nullptr;  // UI thread
    unsigned notifyMessage_ = 0;
    bool voiceSwitch_ = false;               // UI thread: VoiceOn succeeded, no VoiceOff since
    std::atomic<bool> sending_{false};       // written on the UI thread
    std::atomic<bool> playbackOpen_{false};  // written on the UI thread while the receiving thread is stopped
    bool recorderOpen_ = false;              // UI thread
    FrameQueue queue_;
    EchoPath echoPath_;  // before the devices that use it
    AudioSocket sender_;
    AudioSocket receiver_;
    WaveInDevice recorder_;
    WaveOutDevice player_;
    // Guards the playback buffer and the player's Play, used by the
    // receiving thread and the player's device thread.
    std::mutex feedLock_;
    VoicePlayout playout_;  // reset by OpenPlayback before the receiving thread starts
    WorkerThread sendThread_;
};
