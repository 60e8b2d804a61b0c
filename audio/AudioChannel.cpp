#include "audio/AudioChannel.h"

#include <chrono>

#include "platform/WindowMessages.h"
#include "wire/PacketHeader.h"

namespace {
constexpr int kRecorderBuffers = 6;  // six buffers of 198 bytes: 120 ms per delivery
// Blocks the player is given ahead: the one it plays. The next goes to it
// as soon as it gives that one back, while the sound driver still holds
// the end of it (40 ms and more).
constexpr int kPlayerLeadBlocks = 1;
// Taken before the first sounds: that block, and the next one while the
// driver holds the first (its buffer holds 40 ms and more).
constexpr int kPlayerAheadBlocks = kPlayerLeadBlocks + 1;
constexpr int kPlayRetryMs = 20;  // after the player refused a block

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

AudioChannel::AudioChannel()
    : sender_(this),
      receiver_(this),
      recorder_(&echoPath_),
      player_(&echoPath_, [this] { FeedPlayer(); }),
      playout_(kPlayerAheadBlocks) {}

AudioChannel::~AudioChannel() {
    CloseSender();
    CloseReceiver();
    CloseRecorder();
}

void AudioChannel::SetNotifyTarget(MessageTarget* window, unsigned message) {
    notifyWindow_ = window;
    notifyMessage_ = message;
    sender_.SetNotify(window, message);
    receiver_.SetNotify(window, message);
}

int AudioChannel::OpenReceiver(int localPort, const std::string& peerAddress, int peerPort) {
    receiver_.SetPeer(peerAddress, peerPort);
    return receiver_.Bind(localPort) ? 1 : 0;
}

int AudioChannel::ConnectSender(const std::string& peerAddress, int peerPort) {
    // From the receiving socket's port when it is open, so a peer that takes
    // voice from this side's voice port only hears it too.
    return sender_.Connect(peerAddress, peerPort, &receiver_) ? 1 : 0;
}

void AudioChannel::CloseSender() {
    StopSending();
    sender_.Close();
}

void AudioChannel::CloseReceiver() {
    receiver_.Close();
    ClosePlayback();
}

int AudioChannel::VoiceOn() {
    if (!OpenRecorder()) return 0;
    voiceSwitch_ = true;
    // Between calls the microphone stays closed (a desktop shows it in use,
    // a headset may switch to its call mode): opening it only proved that
    // it can be opened, and the call's sender opens it again.
    if (!StartSending()) CloseRecorder();
    return 1;
}

void AudioChannel::VoiceOff() {
    voiceSwitch_ = false;
    if (sending_.load()) {
        StopSending();
    } else {
        CloseRecorder();
    }
}

long AudioChannel::OnSocketNotify(WParam code, LParam value) {
    switch (code) {
        case voicesocket::kConnected:
            StartSending();
            break;
        case voicesocket::kBound:
            OpenPlayback();
            break;
        case voicesocket::kConnectFailed:
        case voicesocket::kBindFailed:
            break;
        default:
            SendMessageTo(notifyWindow_, wm::kAudioNotice, code, value);
            break;
    }
    return 0;
}

bool AudioChannel::OpenRecorder() {
    if (!recorderOpen_) recorderOpen_ = recorder_.Open();
    return recorderOpen_;
}

void AudioChannel::CloseRecorder() {
    if (!recorderOpen_) return;
    recorder_.Release();
    recorder_.Close();
    recorderOpen_ = false;
}

bool AudioChannel::StartSending() {
    if (sending_.load()) return true;
    if (!sender_.IsOpen()) return false;
    // A hang-up closed the recorder; with the switch still on, the next
    // call's sender opens it again.
    if (!recorderOpen_ && !(voiceSwitch_ && OpenRecorder())) return false;
    recorder_.SetTargetQueue(&queue_);
    sendThread_.Start(&AudioChannel::SendProcedure, this);
    recorder_.Start(kRecorderBuffers);  // a recorder that does not start sends nothing; not reported
    sending_.store(true);
    PostMessageTo(notifyWindow_, wm::kAudioNotice, wm::kOwnMediaStarted, 0);
    return true;
}

void AudioChannel::StopSending() {
    if (!sending_.load()) return;
    CloseRecorder();
    sendThread_.Stop();
    queue_.Clear();
    sending_.store(false);
    PostMessageTo(notifyWindow_, wm::kAudioNotice, wm::kOwnMediaStopped, 0);
}

bool AudioChannel::OpenPlayback() {
    if (playbackOpen_.load()) return true;
    if (!receiver_.IsOpen()) return false;
    playout_.Reset();
    playbackOpen_.store(player_.Open());
    return playbackOpen_.load();
}

void AudioChannel::ClosePlayback() {
    // Cleared first: the buffers the closing player hands back ask for no more.
    if (!playbackOpen_.exchange(false)) return;
    player_.Close();
}

void AudioChannel::PlayReceived(std::uint32_t stamp, const unsigned char* data, std::uint32_t length) {
    if (!playbackOpen_.load()) return;
    std::lock_guard<std::mutex> guard(feedLock_);
    playout_.Arrive(stamp, data, length, NowMs());
}

int AudioChannel::FeedPlayer() {
    if (!playbackOpen_.load()) return -1;
    std::lock_guard<std::mutex> guard(feedLock_);
    unsigned char block[VoicePlayout::kBlockBytes];
    while (player_.Pending() < kPlayerLeadBlocks) {
        const std::int64_t now = NowMs();
        if (!playout_.NextBlock(now, block)) return playout_.StartsInMs(now);
        if (!player_.Play(block, sizeof block)) return kPlayRetryMs;
    }
    return -1;
}

int AudioChannel::SendProcedure(WorkerThread* thread) {
    auto* self = static_cast<AudioChannel*>(thread->Context());
    FrameQueue& queue = self->queue_;
    while (thread->Running()) {
        if (Event::WaitAny({&queue.DataEvent(), &thread->StopEvent()}) != 0) continue;
        // Reset before draining: a block added meanwhile goes out in this
        // drain or wakes the thread again.
        queue.DataEvent().Reset();
        while (queue.Count() > 0 && thread->Running()) {
            if (FrameBlock* block = queue.Get(0)) {
                self->sender_.SendPacket(msg::kVoiceFrame, block->Data(), static_cast<std::uint32_t>(block->Length()),
                                         thread->StopEvent());
            }
            queue.RemoveAt(0);
        }
    }
    return 0;
}
