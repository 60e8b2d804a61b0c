#pragma once
// The heart of a call: it owns the control channel and the two media
// channels, keeps the call's flags, the peer's address and name and the
// bandwidth records, and turns every control message that arrives into a
// kControlMessage for the main window. Everything runs on the UI thread but
// OnControlMessage, which runs on the control receive thread.
//
// In a call it watches for signs of the peer (PeerSilence): after the limit
// without any, the main window gets kControlEvent with kConnectionLost and
// ends the call; shorter outages are sat out.

#include <QTimer>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "audio/AudioChannel.h"
#include "call/BandwidthRecord.h"
#include "call/ControlChannel.h"
#include "call/PeerSilence.h"
#include "video/VideoChannel.h"
#include "wire/PacketHeader.h"

class MessageTarget;

// Media kinds, named by their base port.
namespace mediakind {
constexpr int kVideo = port::kVideo;
constexpr int kVoice = port::kVoice;
}  // namespace mediakind

struct CaptureFormat {
    std::int32_t captureReady = 0;
    std::int32_t width = 0;   // pixels
    std::int32_t height = 0;  // pixels
    std::int32_t compression = 0;
};

class CallManager : public ControlMessageHandler {
  public:
    static constexpr std::size_t kPeerNameSize = 260;  // 259 bytes of text and a zero

    CallManager();
    ~CallManager() override;

    void SetLineSpeed(int bitsPerSecond);
    void SetPictureSize(int width, int height);
    int Connect(const std::string& address, MessageTarget* mainWindow);
    int Listen(MessageTarget* mainWindow);
    void CancelConnect();
    void EndCall();
    void StartCall(const CaptureFormat& format, std::int32_t extra4, std::int32_t extra5, int withVideo);
    void StopMedia();
    void OpenMediaReceiver(int kind);
    void ConnectMediaSender(int kind);
    void CloseMediaReceiver(int kind);
    void CloseMediaSender(int kind);
    void SendIfConnected(std::uint32_t type, const void* data = nullptr, std::uint32_t count = 0);
    void OnControlMessage(const PacketBuffer& buffer) override;
    // The lParam that marks a kControlMessage as coming from the call now up;
    // messages a closed connection left queued carry another and are stale.
    LParam CurrentCallMark() const { return static_cast<LParam>(controlChannel_.ConnectionNumber()); }
    bool IsFromCurrentCall(LParam mark) const { return controlChannel_.IsConnected() && mark == CurrentCallMark(); }

    // 1 when this side's own start arranged the call: it is answered without
    // asking and the program ends after it. Only this side sets it; the
    // digit of a peer's CallRequest never answers for this side's user.
    int AutoMode() const { return autoMode_; }
    void SetAutoMode(int autoMode) { autoMode_ = autoMode; }
    int IsCallee() const { return isCallee_.load(); }
    int IsConnected() const { return connected_.load(); }
    int IsConnecting() const { return connecting_; }
    std::string PeerName() const;  // UTF-8
    std::string PeerAddress() const { return peerAddress_; }
    BandwidthRecord OwnRecord() const { return ownRecord_; }
    BandwidthRecord PeerRecord() const;

    AudioChannel& Audio() { return audioChannel_; }
    VideoChannel& Video() { return videoChannel_; }
    ControlChannel& Control() { return controlChannel_; }

  private:
    void SetNotifyTargets(MessageTarget* mainWindow);
    // Readies the flags, the records and the window for a new connection in
    // the given role (1 callee, 0 caller).
    void BeginConnection(int isCallee, MessageTarget* mainWindow);
    void SendBandwidth();
    // Sets the video channel's budget from the records; the caller holds recordLock_.
    void ApplyBudgetLocked();
    // Each call starts from its own records: what an earlier peer announced
    // never reaches the next call.
    void ForgetPeerRecord();
    bool TakeCallRequest(const PacketBuffer& buffer);
    void CheckPeerSilence();

    // Written on the UI thread; read by the control receive thread, which
    // takes what the peer says only while it fits the call's state.
    std::atomic<int> isCallee_{0};
    int autoMode_ = 0;  // UI thread
    std::atomic<int> connected_{0};
    // Set by the receive thread with the first CallRequest after Listen:
    // a later one never changes the name the question shows.
    std::atomic<bool> requestTaken_{false};
    // Set by the receive thread with the caller's first CallAccept: the
    // callee's Bandwidth may arrive before the main window has started the call.
    std::atomic<bool> answerTaken_{false};
    int connecting_ = 0;
    int withVideo_ = 0;
    std::string peerAddress_;
    MessageTarget* mainWindow_ = nullptr;
    VideoChannel videoChannel_;
    AudioChannel audioChannel_;
    // Guards peerRecord_, peerRecordKnown_, peerName_ and ownRecord_'s video
    // budget, and every change of the video channel's budget, so that the
    // budget always follows the latest of both records.
    mutable std::mutex recordLock_;
    BandwidthRecord ownRecord_;          // UI thread; its video budget is also read by the receive thread
    BandwidthRecord peerRecord_;         // written by the receive thread
    bool peerRecordKnown_ = false;       // a Bandwidth of this call has arrived
    char peerName_[kPeerNameSize] = {};  // CP949, written by the receive thread
    ControlChannel controlChannel_;
    PeerSilence silence_;   // UI thread
    QTimer silenceCheck_;   // UI thread: runs while a call is up
};
