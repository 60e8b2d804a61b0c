#include "call/CallStatus.h"

#include "platform/MessageTarget.h"
#include "platform/Trace.h"
#include "platform/WindowMessages.h"

CallStatus& CallStatus::Instance() {
    static CallStatus status;
    return status;
}

void CallStatus::SetState(int state) {
    if (state == state_) return;
    state_ = state;
    PostMessageTo(stateWindow_, wm::kStateChanged, 0, 0);
}

int CallStatus::ApplyBits(int flags, int bits, bool on) {
    if (bits == 0) return 0;
    return on ? (flags | bits) : (flags & ~bits);
}

void CallStatus::SetVideoFlags(int bits, bool on) {
    const int flags = ApplyBits(videoFlags_, bits, on);
    // What the status panel shows, for tools that follow a call from its trace.
    if (flags != videoFlags_) trace::Line("status video flags %d", flags);
    videoFlags_ = flags;
    PostMessageTo(videoWindow_, wm::kVideoFlagsChanged, 0, 0);
}

void CallStatus::SetAudioFlags(int bits, bool on) {
    audioFlags_ = ApplyBits(audioFlags_, bits, on);
    PostMessageTo(audioWindow_, wm::kAudioFlagsChanged, 0, 0);
}

void CallStatus::SetPeerName(const std::string& name) { peerName_ = name; }

void CallStatus::RegisterNotifyWindows(MessageTarget* state, MessageTarget* video, MessageTarget* audio) {
    stateWindow_ = state;
    videoWindow_ = video;
    audioWindow_ = audio;
}

void CallStatus::RegisterVideoWindows(LocalVideoSource* local, PeerVideoSink* peer) {
    localWindow_ = local;
    peerWindow_ = peer;
}
