#pragma once
// The one process-wide record of what the user sees about a call: the
// displayed connection state, the own and peer media indicators, the peer's
// name and the two video windows. Written on the UI thread only; each change
// is posted to the registered window, which reads the record later.

#include <string>

class LocalVideoSource;
class MessageTarget;
class PeerVideoSink;

namespace display {
constexpr int kWaiting = 0;
constexpr int kTrying = 1;
constexpr int kConfirming = 2;
constexpr int kConnected = 3;
// Nothing waits for calls: the control socket could not listen. The status
// must not read as waiting then.
constexpr int kNotWaiting = 4;
}  // namespace display

// Bit values of the video and audio flag sets.
namespace media {
constexpr int kOwnSent = 1;
constexpr int kPeerReceived = 2;
}  // namespace media

class CallStatus {
  public:
    static CallStatus& Instance();

    void SetState(int state);
    void SetVideoFlags(int bits, bool on);
    void SetAudioFlags(int bits, bool on);
    void SetPeerName(const std::string& name);
    void RegisterNotifyWindows(MessageTarget* state, MessageTarget* video, MessageTarget* audio);
    void RegisterVideoWindows(LocalVideoSource* local, PeerVideoSink* peer);

    int State() const { return state_; }
    int VideoFlags() const { return videoFlags_; }
    int AudioFlags() const { return audioFlags_; }
    const std::string& PeerName() const { return peerName_; }
    PeerVideoSink* PeerWindow() const { return peerWindow_; }
    LocalVideoSource* LocalWindow() const { return localWindow_; }

  private:
    static int ApplyBits(int flags, int bits, bool on);

    std::string peerName_;
    PeerVideoSink* peerWindow_ = nullptr;
    LocalVideoSource* localWindow_ = nullptr;
    MessageTarget* stateWindow_ = nullptr;
    MessageTarget* videoWindow_ = nullptr;
    MessageTarget* audioWindow_ = nullptr;
    int videoFlags_ = -1;
    int audioFlags_ = -1;
    int state_ = -1;
};
