#include "video/VideoChannel.h"

#include <cstring>

#include "platform/SettingsStore.h"
#include "platform/Trace.h"
#include "platform/WindowMessages.h"
#include "video/DriverMessages.h"
#include "video/LocalVideoSource.h"
#include "video/PeerVideoStream.h"
#include "video/VideoPacing.h"
#include "video/VideoTrace.h"
#include "wire/PacketHeader.h"

namespace {
constexpr int kCaptureRestMs = 20;   // after each grab
constexpr int kCompressRestMs = 10;  // before and after each compression
constexpr int kQualityStep = 1000;   // codec quality per step of the VideoQuality setting

StreamFormat DecodeFormat(const unsigned char* bytes) {
    StreamFormat format;
    format.captureReady = GetLe32(bytes);
    format.width = GetLe32(bytes + 4);
    format.height = GetLe32(bytes + 8);
    format.compression = GetLe32(bytes + 12);
    return format;
}
}  // namespace

VideoChannel::VideoChannel() {
    outgoing_.SetFrameHandler(nullptr);
    incoming_.SetFrameHandler(this);
}

VideoChannel::~VideoChannel() {
    // The windows may already be gone: stop the threads and close the
    // connections without telling anyone.
    captureThread_.Stop();
    compressThread_.Stop();
    senderThread_.Stop();
    incoming_.Close();
    outgoing_.Close();
    if (compressing_) codec_.EndCompress();
}

void VideoChannel::SetNotify(MessageTarget* window, unsigned message) {
    notifyWindow_ = window;
    outgoing_.SetNotify(window, message);
    incoming_.SetNotify(window, message);
}

void VideoChannel::SetVideoWindows(LocalVideoSource* local, PeerVideoSink* peer) {
    localWindow_ = local;
    peerWindowSet_ = peer;
}

void VideoChannel::SetPeerAddress(const std::string& address) { incoming_.SetAllowedPeer(address); }

void VideoChannel::ListenVideo(int localPort) { incoming_.ListenOn(localPort); }

void VideoChannel::ConnectVideo(const std::string& peerAddress, int peerPort) {
    outgoing_.ConnectTo(peerAddress, peerPort);
}

void VideoChannel::DisconnectVideo() {
    StopVideo();
    outgoing_.Close();
}

void VideoChannel::StopListening() {
    incoming_.Close();  // stops the receive thread first
    HidePeerVideo();
}

void VideoChannel::Notify(int code) { PostMessageTo(notifyWindow_, wm::kVideoNotice, code, 0); }

std::int32_t VideoChannel::QualitySetting() {
    return SettingsStore::ReadNumber(settings::kUserInfo, "VideoQuality") * kQualityStep;
}

void VideoChannel::OnSocketEvent(WParam code, LParam data) {
    if (code == WParam(videosocket::kConnected)) {
        StartVideo();
    } else if (code == WParam(videosocket::kFormatArrived) && data) {
        ShowPeerVideo(reinterpret_cast<const unsigned char*>(data));
    }
}

void VideoChannel::StartVideo() {
    wanted_ = 1;
    if (active_.load()) return;
    captureSource_ = localWindow_;
    // Without a ready camera sending begins later, through ResumeVideo.
    if (!captureSource_ || !captureSource_->CaptureReady()) return;
    BeginSending();
    Notify(wm::kOwnMediaStarted);
}

void VideoChannel::ResumeVideo() {
    if (!wanted_ || active_.load()) return;
    if (!captureSource_) captureSource_ = localWindow_;
    if (!captureSource_ || !captureSource_->CaptureReady()) return;
    BeginSending();
}

void VideoChannel::BeginSending() {
    codec_.SetQuality(QualitySetting());
    captureSource_->SetPreview(0);
    QueueFormatMessage();
    schedule_.Restart();
    quality_.Restart(codec_.Quality());
    captureRequest_.Set();
    frameReady_.Reset();
    captureThread_.Start(&VideoChannel::CaptureProcedure, this);
    if (!senderRunning_) senderRunning_ = senderThread_.Start(&VideoChannel::SendProcedure, this);
    compressThread_.Start(&VideoChannel::CompressProcedure, this);
    active_.store(1);
    trace::Line("video sending %dx%d", captureSource_->PictureWidth(), captureSource_->PictureHeight());
}

// The format message goes through the send queue as one chunk, behind
// whatever an earlier start left queued, so it never splits a frame. A full
// queue (a paused stream still draining) cannot take it now: it waits aside
// for the compress thread, which queues it before any frame of the new
// stream, so the peer always learns the new size first. A newer format
// replaces one that is still waiting.
void VideoChannel::QueueFormatMessage() {
    unsigned char message[kPacketHeaderSize + VideoSocket::kFormatSize];
    PacketHeader{VideoSocket::kFormatSize, msg::kVideoFormat, 0}.Encode(message);
    PutLe32(message + 12, 1);  // sending starts only with a ready camera
    PutLe32(message + 16, std::uint32_t(captureSource_->PictureWidth()));
    PutLe32(message + 20, std::uint32_t(captureSource_->PictureHeight()));
    PutLe32(message + 24, kFourccKxvc);
    pendingFormat_.assign(message, message + sizeof message);
    FlushPendingFormat();
}

bool VideoChannel::FlushPendingFormat() {
    if (pendingFormat_.empty()) return true;
    if (sendQueue_.AddCopy(pendingFormat_.data(), std::int32_t(pendingFormat_.size())) < 0) return false;
    pendingFormat_.clear();
    return true;
}

void VideoChannel::StopCapturing() {
    captureThread_.Stop();
    compressThread_.Stop();
    if (compressing_) codec_.EndCompress();
    compressing_ = 0;
}

// What is still queued of the stream is dropped with the sender.
void VideoChannel::StopSender() {
    senderThread_.Stop();
    sendQueue_.Clear();
    chunkSender_.Restart();
    pendingFormat_.clear();
    senderRunning_ = 0;
}

void VideoChannel::PauseVideo() {
    if (!wanted_ || !active_.load()) return;
    StopCapturing();
    captureSource_->SetPreview(1);
    active_.store(0);
}

void VideoChannel::StopVideo() {
    wanted_ = 0;
    if (!active_.load()) {
        if (senderRunning_) StopSender();
        return;
    }
    StopCapturing();
    trace::Line("video frames sent %u", framesQueued_);
    framesQueued_ = 0;
    StopSender();
    active_.store(0);
    captureSource_->SetPreview(1);
    Notify(wm::kOwnMediaStopped);
}

// The compress thread takes the new value as its ceiling with the next frame.
void VideoChannel::UpdateQuality() {
    if (active_.load()) codec_.SetQuality(QualitySetting());
}

int VideoChannel::CaptureProcedure(WorkerThread* thread) {
    auto* self = static_cast<VideoChannel*>(thread->Context());
    while (thread->Running()) {
        if (Event::WaitAny({&self->captureRequest_, &thread->StopEvent()}) != 0) continue;
        self->captureRequest_.Reset();
        {
            std::lock_guard<std::mutex> guard(self->frameLock_);
            self->captureSource_->GrabFrame(1);
        }
        self->frameReady_.Set();
        thread->Pause(kCaptureRestMs);
    }
    return 0;
}

int VideoChannel::CompressProcedure(WorkerThread* thread) {
    auto* self = static_cast<VideoChannel*>(thread->Context());
    while (thread->Running()) {
        if (Event::WaitAny({&self->frameReady_, &thread->StopEvent()}) != 0) continue;
        if (!thread->Pause(kCompressRestMs)) break;
        self->frameReady_.Reset();
        self->CompressCurrentFrame();
        thread->Pause(kCompressRestMs);
    }
    return 0;
}

void VideoChannel::CompressCurrentFrame() {
    std::lock_guard<std::mutex> guard(frameLock_);
    DibBuffer frame(captureSource_->GrabFrame(0));
    if (frame.IsEmpty()) {
        FrameLost();
        return;
    }
    if (!compressing_) compressing_ = codec_.BeginCompress(frame);
    quality_.SetCeiling(codec_.Quality());
    int keyFrame = schedule_.KeyFrameRequest();
    for (;;) {
        DibBuffer compressed(codec_.Compress(frame, keyFrame, quality_.Current()));
        if (compressed.IsEmpty() || std::int64_t(compressed.Header()->biSizeImage) > compressed.PixelCapacity()) {
            schedule_.FrameNotQueued();
            FrameLost();
            return;
        }
        const auto length = std::int32_t(compressed.Header()->biSizeImage);
        const std::int32_t chunk = pacing::ChunkSize(budget_.load());
        const bool fits = pacing::FrameFits(sendQueue_.Count(), length, chunk);
        // Too long for the line: the peer never gets this coding, so the
        // next one starts afresh from a key frame.
        if ((!fits || !pacing::SendsInTime(length, chunk)) && quality_.Coarser()) {
            trace::Line("video frame of %d bytes coded again at quality %d", length, quality_.Current());
            keyFrame = 1;
            continue;
        }
        quality_.Fitted(pacing::FrameTicks(length, chunk) * 2 <= pacing::kMaxFrameTicks);
        if (!QueueFrame(compressed)) FrameLost();
        return;
    }
}

// Queues the compressed frame behind a format message still waiting; false
// when the frame was dropped whole.
bool VideoChannel::QueueFrame(const DibBuffer& compressed) {
    const auto length = std::int32_t(compressed.Header()->biSizeImage);
    const bool formatQueued = FlushPendingFormat();
    FrameSchedule::Placement placement = schedule_.Place(sendQueue_.Count(), length, budget_.load());
    if (!formatQueued) placement.outcome = FrameSchedule::Outcome::Drop;
    unsigned char header[kPacketHeaderSize];
    PacketHeader{std::uint32_t(length), msg::kVideoFrame, placement.stamp}.Encode(header);
    if (placement.outcome == FrameSchedule::Outcome::Queue &&
        pacing::QueueMessage(sendQueue_, header, compressed.Pixels(), length, placement.chunkSize, messageScratch_)) {
        // A running count for tools that measure a call from its trace.
        if (++framesQueued_ % videotrace::kFramesPerCountLine == 0) trace::Line("video frames sent %u", framesQueued_);
        return true;
    }
    trace::Line("video frame %u of %d bytes dropped", placement.stamp, length);
    schedule_.FrameNotQueued();
    return false;
}

// Nothing was queued for this grab. With an empty queue no sent chunk will
// ask for the next frame, so ask now, or sending would stand still.
void VideoChannel::FrameLost() {
    if (sendQueue_.Count() == 0) captureRequest_.Set();
}

int VideoChannel::SendProcedure(WorkerThread* thread) {
    auto* self = static_cast<VideoChannel*>(thread->Context());
    const ChunkSender::SendFunction send = [self, thread](const unsigned char* data, std::int32_t length) {
        return self->outgoing_.SendAll(data, length, thread) == 1;
    };
    // A pause may end early: a tick runs only once the clock says it is due.
    pacing::TickClock ticks(pacing::TickClock::Clock::now());
    while (thread->Running()) {
        const auto now = pacing::TickClock::Clock::now();
        if (const auto wait = ticks.WaitAt(now); wait.count() > 0) {
            thread->Pause(int(wait.count()));
            continue;
        }
        ticks.Ran(now);
        if (self->chunkSender_.Tick(pacing::ChunkSize(self->budget_.load()), send).wantsFrame) {
            self->captureRequest_.Set();
        }
    }
    return 0;
}

void VideoChannel::ShowPeerVideo(const unsigned char* format) {
    StreamFormat next = DecodeFormat(format);
    if (!PeerVideoStream::AcceptsSize(next)) return;  // no sender announces such a size
    if (peerShown_.load()) HidePeerVideo();
    peerFormat_ = next;
    peerWindow_ = peerWindowSet_;
    if (!peerWindow_ || !peerWindow_->StartStream(peerFormat_)) return;
    peerWindow_->ShowPeerWindow();
    peerShown_.store(1);
    trace::Line("video peer stream %ux%u", peerFormat_.width, peerFormat_.height);
    Notify(wm::kPeerMediaShown);
}

void VideoChannel::HidePeerVideo() {
    if (!peerShown_.load()) return;
    peerShown_.store(0);
    peerWindow_->StopStream();
    Notify(wm::kPeerMediaHidden);
}

void VideoChannel::DeliverFrame(const unsigned char* payload, std::uint32_t length) {
    if (peerShown_.load() && peerWindow_) peerWindow_->ReceiveFrame(payload, length);
}
