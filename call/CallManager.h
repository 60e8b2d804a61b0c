#pragma once
// The heart of a call: it owns the control channel and the two media
// channels, keeps the call's flags, the peer's address and name and the
// bandwidth records, and turns every control message that arrives into a
// kControlMessage for the main window. Everything runs on the UI thread but
// OnControlMessage, which runs on the control receive thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "audio/AudioChannel.h"
#include "call/BandwidthRecord.h"
#include "call/ControlChannel.h"
#include "video/VideoChannel.h"

class MessageTarget;

// Media kinds, named by their base port.
namespace mediakind {
constexpr int kVideo = 6110;
constexpr int kVoice = 6120;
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
    int OpenMediaReceiver(int kind);
    int ConnectMediaSender(int kind);
    void CloseMediaReceiver(int kind);
    void CloseMediaSender(int kind);
    void SendIfConnected(std::uint32_t type, const void* data = nullptr, std::uint32_t count = 0);
    void OnControlMessage(const PacketBuffer& buffer) override;
    // The lParam that marks a kControlMessage as coming from the call now up;
    // messages a closed connection left queued carry another and are stale.
    LParam CurrentCallMark() const { return static_cast<LParam>(controlChannel_.ConnectionNumber()); }
    bool IsFromCurrentCall(LParam mark) const { return controlChannel_.IsConnected() && mark == CurrentCallMark(); }

    int AutoMode() const { return autoMode_.load(); }
    void SetAutoMode(int autoMode) { autoMode_.store(autoMode); }
    int IsCallee() const { return isCallee_; }
    int IsConnected() const { return connected_; }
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
    void SendBandwidth();
    std::int32_t SmallerVideoBudget() const;

    int isCallee_ = 0;
    std::atomic<int> autoMode_{0};  // UI thread and control receive thread
    int connected_ = 0;
    int connecting_ = 0;
    int withVideo_ = 0;
    std::string peerAddress_;
    MessageTarget* mainWindow_ = nullptr;
    VideoChannel videoChannel_;
    AudioChannel audioChannel_;
    mutable std::mutex recordLock_;      // guards peerRecord_, peerName_ and the own video budget
    BandwidthRecord ownRecord_;          // UI thread; its video budget is also read by the receive thread
    BandwidthRecord peerRecord_;         // written by the receive thread
    char peerName_[kPeerNameSize] = {};  // CP949, written by the receive thread
    ControlChannel controlChannel_;
};
