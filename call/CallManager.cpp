#include "call/CallManager.h"

#include <algorithm>
#include <cstring>

#include "call/CallStatus.h"
#include "platform/InterfaceText.h"
#include "platform/MessageBox.h"
#include "platform/MessageTarget.h"
#include "platform/MonotonicClock.h"
#include "platform/SettingsStore.h"
#include "platform/TextCodec.h"
#include "platform/Trace.h"
#include "platform/WindowMessages.h"
#include "wire/PacketHeader.h"

namespace {
const char* const kErrorCaption = QT_TRANSLATE_NOOP("kovany", "에러");
const char* const kAlreadyTrying = QT_TRANSLATE_NOOP("kovany", "현재 연결 시도중입니다.");
const char* const kAlreadyConnected = QT_TRANSLATE_NOOP("kovany", "현재 연결 중입니다.");
constexpr int kSilenceCheckMs = 250;
}  // namespace

CallManager::CallManager() : controlChannel_(this) {
    silenceCheck_.setInterval(kSilenceCheckMs);
    QObject::connect(&silenceCheck_, &QTimer::timeout, [this] { CheckPeerSilence(); });
    SetLineSpeed(SettingsStore::LineSpeed());
    PictureSize size = SettingsStore::ReadPictureSize();
    SetPictureSize(size.width, size.height);
}

CallManager::~CallManager() { controlChannel_.Close(); }

void CallManager::ApplyBudgetLocked() {
    std::int32_t budget = ownRecord_.videoBudget;
    if (peerRecordKnown_) budget = std::min(peerRecord_.videoBudget, budget);
    videoChannel_.SetBudget(budget);
}

void CallManager::ForgetPeerRecord() {
    std::lock_guard<std::mutex> guard(recordLock_);
    peerRecord_ = BandwidthRecord{};
    peerRecordKnown_ = false;
    ApplyBudgetLocked();
}

void CallManager::SendBandwidth() {
    unsigned char bytes[BandwidthRecord::kSize];
    ownRecord_.Encode(bytes);
    controlChannel_.SendPacket(msg::kBandwidth, bytes, sizeof bytes);
}

void CallManager::SetLineSpeed(int bitsPerSecond) {
    {
        std::lock_guard<std::mutex> guard(recordLock_);
        ownRecord_.SetLineSpeed(bitsPerSecond);
        ApplyBudgetLocked();
    }
    if (connected_.load()) SendBandwidth();
}

void CallManager::SetPictureSize(int width, int height) {
    ownRecord_.pictureWidth = width;
    ownRecord_.pictureHeight = height;
}

void CallManager::SetNotifyTargets(MessageTarget* mainWindow) {
    audioChannel_.SetNotifyTarget(mainWindow, wm::kVoiceSocket);
    videoChannel_.SetNotify(mainWindow, wm::kVideoSocket);
    videoChannel_.SetVideoWindows(CallStatus::Instance().LocalWindow(), CallStatus::Instance().PeerWindow());
}

void CallManager::BeginConnection(int isCallee, MessageTarget* mainWindow) {
    isCallee_.store(isCallee);
    // Whatever the last connection took from its peer is forgotten; no
    // receive thread runs while the channel is not connected.
    requestTaken_.store(false);
    answerTaken_.store(false);
    ForgetPeerRecord();
    mainWindow_ = mainWindow;
}

int CallManager::Connect(const std::string& address, MessageTarget* mainWindow) {
    SetNotifyTargets(mainWindow);
    if (connecting_) {
        OpenNotice(text::Tr(kAlreadyTrying), text::Tr(kErrorCaption), MessageIcon::Error);
        return 0;
    }
    // A connection being confirmed counts as a call: calling out would make
    // a callee a caller on the connection it answers.
    if (connected_.load() || controlChannel_.IsConnected()) {
        OpenNotice(text::Tr(kAlreadyConnected), text::Tr(kErrorCaption), MessageIcon::Error);
        return 0;
    }
    BeginConnection(0, mainWindow);
    peerAddress_ = address;
    if (controlChannel_.IsListening()) controlChannel_.Close();
    connecting_ = controlChannel_.Connect(address, mainWindow);
    return connecting_;
}

int CallManager::Listen(MessageTarget* mainWindow) {
    SetNotifyTargets(mainWindow);
    if (connected_.load()) {
        OpenNotice(text::Tr(kAlreadyConnected), text::Tr(kErrorCaption), MessageIcon::Error);
        return 0;
    }
    BeginConnection(1, mainWindow);
    return controlChannel_.Listen(mainWindow);
}

void CallManager::CancelConnect() {
    if (!connecting_) return;
    controlChannel_.Close();
    connecting_ = 0;
}

void CallManager::EndCall() {
    silenceCheck_.stop();
    connected_.store(0);
    connecting_ = 0;
    controlChannel_.Close();
    ForgetPeerRecord();
    PostMessageTo(mainWindow_, wm::kControlEvent, wm::kCallEnded, 0);
}

void CallManager::StartCall(const CaptureFormat& format, std::int32_t extra4, std::int32_t extra5, int withVideo) {
    connecting_ = 0;
    connected_.store(1);
    ownRecord_.captureReady = format.captureReady;
    ownRecord_.captureWidth = format.width;
    ownRecord_.captureHeight = format.height;
    ownRecord_.compression = format.compression;
    ownRecord_.word4 = extra4;
    ownRecord_.word5 = extra5;
    SendBandwidth();
    silence_ = PeerSilence(PeerSilence::ConfiguredLimitMs());
    silence_.Start(MonotonicMs());
    silenceCheck_.start();
    withVideo_ = withVideo;
    if (withVideo_) OpenMediaReceiver(mediakind::kVideo);
    OpenMediaReceiver(mediakind::kVoice);
}

void CallManager::OpenMediaReceiver(int kind) {
    peerAddress_ = controlChannel_.PeerAddress();
    if (kind == mediakind::kVideo) {
        videoChannel_.SetPeerAddress(peerAddress_);  // only the call's peer may send pictures
        videoChannel_.ListenVideo(port::kVideo);
        controlChannel_.SendPacket(msg::kVideoReady, nullptr, 0);
    } else {
        audioChannel_.OpenReceiver(port::kVoice + isCallee_, peerAddress_, port::kVoice + (1 - isCallee_));
        controlChannel_.SendPacket(msg::kVoiceReady, nullptr, 0);
    }
}

void CallManager::ConnectMediaSender(int kind) {
    peerAddress_ = controlChannel_.PeerAddress();
    if (kind == mediakind::kVideo) {
        videoChannel_.ConnectVideo(peerAddress_, port::kVideo);
    } else {
        audioChannel_.ConnectSender(peerAddress_, port::kVoice + (1 - isCallee_));
    }
}

void CallManager::CloseMediaReceiver(int kind) {
    if (kind == mediakind::kVideo) {
        videoChannel_.StopListening();
    } else {
        audioChannel_.CloseReceiver();
    }
}

void CallManager::CloseMediaSender(int kind) {
    if (kind == mediakind::kVideo) {
        videoChannel_.DisconnectVideo();
    } else {
        audioChannel_.CloseSender();
    }
}

void CallManager::StopMedia() {
    if (withVideo_) {
        CloseMediaSender(mediakind::kVideo);
        CloseMediaReceiver(mediakind::kVideo);
    }
    CloseMediaSender(mediakind::kVoice);
    CloseMediaReceiver(mediakind::kVoice);
}

void CallManager::CheckPeerSilence() {
    const std::int64_t nowMs = MonotonicMs();
    silence_.Heard(audioChannel_.LastPeerSignMs());
    silence_.Heard(videoChannel_.LastPeerSignMs());
    const long controlSilentMs = controlChannel_.MillisecondsSincePeerHeard();
    if (controlSilentMs >= 0) silence_.Heard(nowMs - controlSilentMs);
    if (!silence_.Lost(nowMs)) return;
    trace::Line("peer silent for %lld ms: connection lost", static_cast<long long>(silence_.SilentFor(nowMs)));
    silenceCheck_.stop();
    PostMessageTo(mainWindow_, wm::kControlEvent, wm::kConnectionLost, 0);
}

void CallManager::SendIfConnected(std::uint32_t type, const void* data, std::uint32_t count) {
    if (controlChannel_.IsConnected()) controlChannel_.SendPacket(type, data, count);
}

std::string CallManager::PeerName() const {
    std::lock_guard<std::mutex> guard(recordLock_);
    return text::FromWire(peerName_, std::strlen(peerName_));
}

BandwidthRecord CallManager::PeerRecord() const {
    std::lock_guard<std::mutex> guard(recordLock_);
    return peerRecord_;
}

void CallManager::OnControlMessage(const PacketBuffer& buffer) {
    // Stores what the message carries before posting, so the main window's
    // handler sees it.
    auto storeName = [this](const unsigned char* bytes, std::size_t count) {
        count = std::min(count, kPeerNameSize - 1);
        std::lock_guard<std::mutex> guard(recordLock_);
        std::memcpy(peerName_, bytes, count);
        peerName_[count] = '\0';
    };
    switch (buffer.type) {
        case msg::kCallRequest:
            // The first byte is the caller's own auto digit: it stays on the
            // wire but answers nothing here.
            if (!TakeCallRequest(buffer)) return;
            storeName(buffer.payload + 1, buffer.length - 1);
            break;
        case msg::kCallAccept:
            // Only the first answer to our own request names the peer.
            if (!isCallee_.load() && !connected_.load() && !answerTaken_.exchange(true)) {
                storeName(buffer.payload, buffer.length);
            }
            break;
        case msg::kBandwidth:
            // Too short to hold a record, or outside an accepted call: nothing at all.
            if (buffer.length < BandwidthRecord::kSize || !(connected_.load() || answerTaken_.load())) return;
            {
                std::lock_guard<std::mutex> guard(recordLock_);
                peerRecord_ = BandwidthRecord::Decode(buffer.payload);
                peerRecordKnown_ = true;
                ApplyBudgetLocked();
            }
            return;
        default:
            break;
    }
    PostMessageTo(mainWindow_, wm::kControlMessage, buffer.type, CurrentCallMark());
}

// A callee takes the first request of a connection, before the call is up;
// an empty payload has no digit and no name and is no request.
bool CallManager::TakeCallRequest(const PacketBuffer& buffer) {
    if (buffer.length == 0 || !isCallee_.load() || connected_.load()) return false;
    return !requestTaken_.exchange(true);
}
