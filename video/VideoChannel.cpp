#include "video/VideoChannel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/MonotonicClock.h"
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
constexpr int kCaptureRestMs = 20;   // from the end of one grab to the next
constexpr int kCompressRestMs = 10;  // from the end of one compression to the next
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
    outgoingNotifyMessage_ = message;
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
    reconnect_ = Reconnect::None;
    StopVideo();
    outgoing_.Close();
}

void VideoChannel::SetBudget(std::int32_t bytesPerSecond) {
    budget_.store(bytesPerSecond);
    // A held stream codes again as soon as a frame may fit.
    if (!CodingHeld() && held_.exchange(0)) {
        Notify(wm::kOwnMediaStarted);
        captureRequest_.Set();
    }
}

// A line estimate of 0 is one made at a budget of 0: the new budget counts
// until the sender has seen it.
std::int32_t VideoChannel::FrameBudget() const {
    const std::int32_t budget = budget_.load(), line = lineBudget_.load();
    return line > 0 ? std::min(budget, line) : budget;
}

std::int64_t VideoChannel::LastPeerSignMs() const { return std::max(outgoing_.LastHeardMs(), incoming_.LastHeardMs()); }

bool VideoChannel::CodingHeld() const {
    const std::int32_t budget = budget_.load();
    return budget <= 0 || budget == heldBudget_.load();
}

// Compress thread: no frame can be sent at this budget; grab and code
// nothing until it changes.
void VideoChannel::HoldCoding() {
    if (held_.exchange(1)) return;
    trace::Line("video coding held at a budget of %d bytes/s", budget_.load());
    Notify(wm::kOwnMediaStopped);
}

void VideoChannel::StopListening() {
    incoming_.Close();  // stops the receive thread first
    HidePeerVideo();
}

void VideoChannel::Notify(int code) { PostMessageTo(notifyWindow_.load(), wm::kVideoNotice, code, 0); }

std::int32_t VideoChannel::QualitySetting() {
    return SettingsStore::ReadNumber(settings::kUserInfo, "VideoQuality") * kQualityStep;
}

void VideoChannel::OnSocketEvent(WParam code, LParam data) {
    if (code == WParam(videosocket::kConnected)) {
        StartVideo();
    } else if (code == WParam(videosocket::kSendEnded) || code == WParam(videosocket::kSendStalled)) {
        LoseConnection(code == WParam(videosocket::kSendStalled));
    } else if (code == WParam(videosocket::kConnectFailed)) {
        ConnectFailed();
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
    // Told before the threads start, so that a hold the compress thread
    // reports for the first frame (a budget of 0) comes after it.
    Notify(wm::kOwnMediaStarted);
    BeginSending();
    reconnect_ = Reconnect::None;
}

// Sender thread's report, on the UI thread: the stream stops (the status
// shows own video not sent) and a new connection is made; its start sends
// the format and a key frame. A report from a connection already given up
// finds nothing wanted and is dropped.
void VideoChannel::LoseConnection(bool stalled) {
    if (!wanted_) return;
    trace::Line("video connection %s: connecting again", stalled ? "stalled" : "ended");
    wanted_ = 0;
    if (active_.load()) StopCapturing();
    StopSender();
    active_.store(0);
    Notify(wm::kOwnMediaStopped);
    reconnect_ = stalled ? Reconnect::Stalled : Reconnect::Ended;
    outgoing_.Reconnect();
}

// A line in an outage drops the attempts too: keep making them while the
// call lasts. A peer that refused three times is given up.
void VideoChannel::ConnectFailed() {
    if (reconnect_ == Reconnect::Stalled) {
        outgoing_.Reconnect();
        return;
    }
    if (reconnect_ == Reconnect::Ended && captureSource_) captureSource_->SetPreview(1);
    reconnect_ = Reconnect::None;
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
    expectedMessageBytes_.store(0);
    held_.store(0);
    captureRequest_.Set();
    frameReady_.Reset();
    captureThread_.Start(&VideoChannel::CaptureProcedure, this);
    if (!senderRunning_) {
        // A new connection of the same call runs on the same line.
        if (reconnect_ == Reconnect::None) {
            line_.Restart(MonotonicMs(), budget_.load());
        } else {
            line_.NewConnection(MonotonicMs());
        }
        lineBudget_.store(line_.Budget());
        handed_ = 0;
        drainedBefore_ = 0;
        credit_.Restart();
        senderRunning_ = senderThread_.Start(&VideoChannel::SendProcedure, this);
    }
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
    std::int64_t grabbedMs = MonotonicMs() - kCaptureRestMs;
    while (thread->Running()) {
        if (Event::WaitAny({&self->captureRequest_, &thread->StopEvent()}) != 0) continue;
        if (!thread->RestFrom(grabbedMs, kCaptureRestMs)) break;
        self->captureRequest_.Reset();
        {
            std::lock_guard<std::mutex> guard(self->frameLock_);
            self->captureSource_->GrabFrame(1);
        }
        grabbedMs = MonotonicMs();
        self->frameReady_.Set();
    }
    return 0;
}

int VideoChannel::CompressProcedure(WorkerThread* thread) {
    auto* self = static_cast<VideoChannel*>(thread->Context());
    std::int64_t compressedMs = MonotonicMs() - kCompressRestMs;
    while (thread->Running()) {
        if (Event::WaitAny({&self->frameReady_, &thread->StopEvent()}) != 0) continue;
        if (!thread->RestFrom(compressedMs, kCompressRestMs)) break;
        self->frameReady_.Reset();
        self->CompressCurrentFrame();
        compressedMs = MonotonicMs();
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
    if (CodingHeld()) {
        HoldCoding();
        return;
    }
    if (!compressing_) compressing_ = codec_.BeginCompress(frame);
    quality_.SetCeiling(codec_.Quality());
    int keyFrame = schedule_.KeyFrameRequest(pacing::ChunkSize(FrameBudget()));
    for (;;) {
        DibBuffer compressed(codec_.Compress(frame, keyFrame, quality_.Current()));
        if (compressed.IsEmpty() || std::int64_t(compressed.Header()->biSizeImage) > compressed.PixelCapacity()) {
            schedule_.FrameNotQueued();
            FrameLost();
            return;
        }
        const auto length = std::int32_t(compressed.Header()->biSizeImage);
        const std::int32_t chunk = pacing::ChunkSize(FrameBudget());
        const bool fits = pacing::FrameFits(sendQueue_.Count(), length, chunk);
        // Too long for the line: the peer never gets this coding, so the
        // next one starts afresh from a key frame.
        if ((!fits || !pacing::SendsInTime(length, chunk)) && quality_.CodeAgain(fits, keyFrame != 0, length)) {
            trace::Line("video frame of %d bytes coded again at quality %d", length, quality_.Current());
            keyFrame = 1;
            continue;
        }
        // Even the coarsest coding never fits the call's budget: coding
        // again would only make more frames to drop.
        const std::int32_t budget = budget_.load();
        if (!pacing::FrameFits(0, length, pacing::ChunkSize(budget))) {
            heldBudget_.store(budget);
            schedule_.FrameNotQueued();
            HoldCoding();
            return;
        }
        quality_.Fitted(pacing::FrameTicks(length, chunk) * 2 <= pacing::kMaxFrameTicks, keyFrame != 0, length);
        if (!QueueFrame(compressed, keyFrame != 0)) FrameLost();
        return;
    }
}

// Queues the compressed frame behind a format message still waiting; false
// when the frame was dropped whole.
bool VideoChannel::QueueFrame(const DibBuffer& compressed, bool keyFrame) {
    const auto length = std::int32_t(compressed.Header()->biSizeImage);
    const bool formatQueued = FlushPendingFormat();
    FrameSchedule::Placement placement = schedule_.Place(sendQueue_.Count(), length, FrameBudget(), keyFrame);
    if (!formatQueued) placement.outcome = FrameSchedule::Outcome::Drop;
    unsigned char header[kPacketHeaderSize];
    PacketHeader{std::uint32_t(length), msg::kVideoFrame, placement.stamp}.Encode(header);
    if (placement.outcome == FrameSchedule::Outcome::Queue &&
        pacing::QueueMessage(sendQueue_, header, compressed.Pixels(), length, placement.chunkSize, messageScratch_)) {
        // Key frames are rare on a slow line: the next frame is expected
        // to be as long as the last delta.
        if (!keyFrame) expectedMessageBytes_.store(pacing::kHeaderBytes + length);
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
    if (sendQueue_.Count() == 0 && !CodingHeld()) captureRequest_.Set();
}

int VideoChannel::SendProcedure(WorkerThread* thread) {
    auto* self = static_cast<VideoChannel*>(thread->Context());
    self->sendFunction_ = [self, thread](const unsigned char* data, std::int32_t length) {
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
        const int broken = self->SendTick();
        if (broken != 0) {
            // The UI thread replaces the connection and stops this thread.
            PostMessageTo(self->notifyWindow_.load(), self->outgoingNotifyMessage_.load(), broken, 0);
            thread->StopEvent().Wait();
        }
    }
    return 0;
}

// One tick of the sender thread: what the allowance lets go out goes when
// the line has drained what it was given (pacing::WriteCredit, LineBudget).
// Returns the code to report when the connection is broken (ended or
// stalled), else 0.
int VideoChannel::SendTick() {
    if (outgoing_.Ended()) return videosocket::kSendEnded;
    const std::int64_t nowMs = MonotonicMs();
    const long backlog = outgoing_.UnacknowledgedBytes();
    if (backlog < 0) return videosocket::kSendEnded;
    if (handed_ - backlog > drainedBefore_) outgoing_.MarkHeard(nowMs);  // the peer acknowledged something
    drainedBefore_ = handed_ - backlog;
    credit_.Tick(pacing::ChunkSize(FrameBudget()), pacing::ChunkSize(budget_.load()), expectedMessageBytes_.load());
    const std::int64_t pending = chunkSender_.PendingBytes(credit_.WriteBytes() + 1);
    const bool writeDue = credit_.WriteDue(pending);
    const std::int64_t writeBytes = writeDue ? std::min(pending, credit_.Allowance()) : 0;
    const bool maySend = line_.Tick(nowMs, handed_, backlog, writeBytes, budget_.load(), outgoing_.RoundTripMs());
    const std::int32_t lineBudget = line_.Budget();
    lineBudget_.store(lineBudget);
    // For tools that follow a call from its trace: each move of a tenth or more.
    if (std::abs(std::int64_t(lineBudget) - tracedLineBudget_) * 10 > lineBudget) {
        trace::Line("video line budget %d bytes/s", lineBudget);
        tracedLineBudget_ = lineBudget;
    }
    if (line_.Stalled(nowMs)) return videosocket::kSendStalled;
    if (!maySend) return 0;
    std::int64_t left = pending;
    if (writeDue) {
        const std::int32_t sent = chunkSender_.Tick(std::int32_t(credit_.Allowance()), sendFunction_);
        handed_ += sent;
        credit_.Wrote(sent);
        left = chunkSender_.PendingBytes(credit_.WriteBytes());
    }
    if (credit_.WantsFrame(left) && !CodingHeld()) captureRequest_.Set();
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
