#pragma once
// The video of a call in both directions.
//
// Own video: a three-stage pipeline of worker threads. The capture thread
// grabs a camera frame whenever the capture request is raised; the compress
// thread compresses it and cuts its message (header and payload as one run
// of bytes) into chunks of budget / 20 bytes in the send queue, coding it
// again coarser when it is too long for the line (QualityCeiling) and
// dropping it whole when even that does not fit; the sender thread sends
// one chunk's worth per 50 ms tick on the outgoing connection (on a slow
// line several ticks' worth at a time) and raises the capture request for
// the tick before the write that will carry the frame, so the frame rate
// follows the line by itself (VideoPacing.h). The format
// message of every start and resume travels through the same queue, so it
// always goes out behind the chunks of earlier frames and only the sender
// ever writes to the connection; when the queue is full it waits aside and
// is queued before the first frame of the new stream.
//
// The line: the sender keeps little in the kernel and learns what the line
// drains (LineBudget); frames are sized and paced for the smaller of that
// and the call's budget. A connection closed by the peer, or one that has
// drained nothing for two seconds while bytes wait (an outage), is replaced
// by a new one (three attempts; for a stalled one, again and again while
// the call wants video), whose stream starts with the format and a key
// frame. While the budget is 0 or below, or too small for any frame at the
// coarsest quality, nothing is grabbed or coded until it changes. In each
// of these gaps the main window hears 8 (own video not sent), and 7 when
// sending resumes.
//
// Peer video: the incoming connection's format message (sent to the main
// window as kVideoSocket 0x100F and relayed back to OnSocketEvent) starts
// the peer window's stream; each frame message is decoded on the receive
// thread through DeliverFrame. Only the call's peer may connect.
//
// Notices to the notification window, posted as kVideoNotice: 7 own video
// sending started, 8 stopped, 9 peer video shown, 10 hidden.
//
// All operations run on the UI thread, except SetBudget, which the control
// receive thread may call too, and DeliverFrame (video receive thread).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/MessageTarget.h"
#include "platform/WorkerThread.h"
#include "video/ChunkSender.h"
#include "video/FrameSchedule.h"
#include "video/LineBudget.h"
#include "video/PeerVideoSink.h"
#include "video/QualityCeiling.h"
#include "video/VideoCodec.h"
#include "video/VideoPacing.h"
#include "video/VideoSocket.h"
#include "wire/FrameQueue.h"

class LocalVideoSource;

class VideoChannel : public VideoFrameHandler {
  public:
    VideoChannel();
    ~VideoChannel() override;
    VideoChannel(const VideoChannel&) = delete;
    VideoChannel& operator=(const VideoChannel&) = delete;

    void SetNotify(MessageTarget* window, unsigned message);
    // The windows that give the own frames and show the peer's (the ones
    // CallStatus names); set before a call's video starts.
    void SetVideoWindows(LocalVideoSource* local, PeerVideoSink* peer);
    // The call's peer (the control connection's peer address): the only
    // address the incoming video connection is accepted from. Set before
    // ListenVideo; empty refuses every connection.
    void SetPeerAddress(const std::string& address);
    void ListenVideo(int localPort);
    void ConnectVideo(const std::string& peerAddress, int peerPort);
    void DisconnectVideo();
    void StopListening();
    // Bytes per second for the own video from the next frame on.
    void SetBudget(std::int32_t bytesPerSecond);
    std::int32_t Budget() const { return budget_.load(); }
    // Bytes per second the frames are sized for: the call's budget, or less
    // when the line carries less.
    std::int32_t FrameBudget() const;
    // When the peer was last heard on either video connection (MonotonicMs).
    std::int64_t LastPeerSignMs() const;
    void OnSocketEvent(WParam code, LParam data);
    void PauseVideo();
    void ResumeVideo();
    void UpdateQuality();
    // 1 while own frames are captured and compressed.
    int IsActive() const { return active_.load(); }
    // Queued chunks of the own video not yet sent.
    std::int32_t QueuedChunks() const { return sendQueue_.Count(); }

    // Video receive thread: one frame message of the peer.
    void DeliverFrame(const unsigned char* payload, std::uint32_t length) override;

  private:
    static int CaptureProcedure(WorkerThread* thread);
    static int CompressProcedure(WorkerThread* thread);
    static int SendProcedure(WorkerThread* thread);
    int SendTick();
    void StartVideo();
    void StopVideo();
    void BeginSending();
    void StopCapturing();
    void StopSender();
    void QueueFormatMessage();
    bool FlushPendingFormat();
    void CompressCurrentFrame();
    bool QueueFrame(const DibBuffer& compressed, bool keyFrame);
    void FrameLost();
    bool CodingHeld() const;
    void HoldCoding();
    void LoseConnection(bool stalled);
    void ConnectFailed();
    void ShowPeerVideo(const unsigned char* format);
    void HidePeerVideo();
    void Notify(int code);
    static std::int32_t QualitySetting();

    // Written on the UI thread (again with each call), read by the workers
    // and the budget-setting threads; the sockets' message is for the
    // sender's reports.
    std::atomic<MessageTarget*> notifyWindow_{nullptr};
    std::atomic<unsigned> outgoingNotifyMessage_{0};
    LocalVideoSource* localWindow_ = nullptr;  // UI thread
    PeerVideoSink* peerWindowSet_ = nullptr;   // UI thread
    // Set on the UI thread while the capture and compress threads are
    // stopped; read by them.
    LocalVideoSource* captureSource_ = nullptr;
    // Changed on the UI thread only while the receive thread is blocked in
    // the format hand-over or stopped; read by DeliverFrame.
    PeerVideoSink* peerWindow_ = nullptr;
    StreamFormat peerFormat_;              // UI thread
    int wanted_ = 0;                       // UI thread
    std::atomic<int> active_{0};           // written on the UI thread, read by the main window's checks
    std::atomic<int> peerShown_{0};        // written on the UI thread, read by the receive thread
    int senderRunning_ = 0;                // UI thread
    std::atomic<std::int32_t> budget_{0};  // written by the UI and control receive threads, read by the compress thread
    // Coding stops at a budget of 0 or below, or at the budget no frame fits
    // (heldBudget_, written by the compress thread); held_ says the main
    // window was told, so each gap is told once (compress and budget-setting threads).
    std::atomic<std::int32_t> heldBudget_{0};
    std::atomic<int> held_{0};
    // What the line carries: the estimate lives on the sender thread (reset
    // on the UI thread while that thread is stopped); its budget is copied
    // for the compress thread.
    LineBudget line_;
    std::atomic<std::int32_t> lineBudget_{0};
    std::int64_t handed_ = 0;        // sender thread: bytes given to the current connection
    std::int64_t drainedBefore_ = 0;  // sender thread: of those, acknowledged at the last tick
    pacing::WriteCredit credit_;      // sender thread
    // The last delta's message (0 before the first), queued by the compress thread.
    std::atomic<std::int32_t> expectedMessageBytes_{0};
    std::int32_t tracedLineBudget_ = 0;  // sender thread: the line budget the trace told last
    ChunkSender::SendFunction sendFunction_;  // sender thread
    enum class Reconnect { None, Ended, Stalled };
    Reconnect reconnect_ = Reconnect::None;  // UI thread: why the outgoing connection is being made again
    VideoSocket outgoing_;
    VideoSocket incoming_;
    // Compression begins on the compress thread with the first frame it
    // gets (never with an empty one) and ends on the UI thread after that
    // thread has stopped.
    VideoCodec codec_;
    int compressing_ = 0;                        // compress thread while it runs, UI thread after it stopped
    FrameSchedule schedule_;                     // compress thread; reset on the UI thread before it starts
    std::uint32_t framesQueued_ = 0;             // compress thread while it runs; read and reset on the UI thread after
    QualityCeiling quality_;                     // compress thread; reset on the UI thread before it starts
    std::vector<unsigned char> messageScratch_;  // compress thread: one frame message before it is cut
    FrameQueue sendQueue_;
    ChunkSender chunkSender_{sendQueue_};  // sender thread; restarted on the UI thread with the queue
    // A format message the full queue could not take: written on the UI
    // thread while the compress thread is stopped, queued and cleared by the
    // compress thread before its first frame.
    std::vector<unsigned char> pendingFormat_;
    std::mutex frameLock_;  // a grab never replaces the frame the compress thread reads
    Event captureRequest_;  // set by the UI, sender and compress threads; taken by the capture thread
    Event frameReady_;      // set by the capture thread; taken by the compress thread
    WorkerThread senderThread_;
    WorkerThread compressThread_;
    WorkerThread captureThread_;
};
