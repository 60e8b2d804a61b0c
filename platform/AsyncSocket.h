#pragma once
// A non-blocking POSIX socket whose connect and accept notifications arrive
// on the UI thread (Qt socket notifiers), and whose close notification is
// raised by whichever worker reads the connection (NotifyClosed), so that no
// level-triggered read notifier competes with that worker.
//
// Every socket binds to NETWORKINFO "LocalAddress" when that setting is not
// empty, so that two copies can share one machine on 127.0.0.2 and 127.0.0.3.
// Host names are resolved on a helper thread; the UI thread never blocks.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class AsyncSocket {
  public:
    enum class Kind { Stream, Datagram };

    AsyncSocket();
    virtual ~AsyncSocket();
    AsyncSocket(const AsyncSocket&) = delete;
    AsyncSocket& operator=(const AsyncSocket&) = delete;

    // Creates the socket bound to port (0: any) on the local address.
    // Returns false and leaves errno set on failure.
    bool Create(Kind kind, std::uint16_t port = 0);
    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }

    // Starts connecting to host (dotted IPv4 or a host name) and port.
    // Returns true when the attempt is under way: OnConnect tells its outcome.
    // A datagram socket is connected at once and gets no OnConnect.
    bool Connect(const std::string& host, std::uint16_t port);
    bool Listen(int backlog);
    // Accepts a pending connection into `into` (which must be closed). The
    // next OnAccept comes only after this has been called.
    bool Accept(AsyncSocket& into);
    // Raises OnReadable on the UI thread while the connection has bytes to
    // read (or has ended), for a connection no worker reads; off by false.
    void WatchReadable(bool on);
    // Takes over the connection of another socket; this socket's own handle
    // is closed first.
    void TakeOver(AsyncSocket& from);
    // Makes this socket a second handle of another datagram socket's (its
    // own handle is closed first): both then send from and receive on the
    // same port. Closing one leaves the other open. false for a stream.
    bool ShareHandleOf(const AsyncSocket& other);
    // Closes the handle. A connection ends in order: what was sent still
    // leaves, ahead of the end; what the peer sent and nobody read is dropped.
    virtual void Close();

    // Plain I/O for workers; results as recv/send (-1 with errno on error).
    long Send(const void* data, std::size_t count);
    long Receive(void* data, std::size_t count);
    long SendTo(const void* data, std::size_t count, const std::string& host, std::uint16_t port);
    long ReceiveFrom(void* data, std::size_t count, std::string* fromAddress, std::uint16_t* fromPort = nullptr);
    // Bytes readable at once (FIONREAD): for a datagram socket, the size of
    // the first queued datagram. -1 on error.
    long ReadableBytes() const;
    // True when the peer has closed or reset the connection.
    bool PeerGone() const;

    std::string PeerAddress() const;  // dotted IPv4, empty when unknown
    std::uint16_t LocalPort() const;  // 0 when unknown
    bool SetBufferSize(bool send, int bytes);
    // Has the system drop, before they take room in the socket, every
    // datagram but those from host (dotted IPv4) and, unless it is 0, port.
    // A later call replaces the earlier rule.
    bool AcceptOnlyFrom(const std::string& host, std::uint16_t port);
    // Marks every packet this socket sends with a DSCP code point (46 EF for
    // voice, 34 AF41 for video), so a router that knows them lets voice
    // pass ahead of pictures on a slow line.
    bool SetTrafficClass(int dscp);
    // Bytes handed to a stream that the peer has not acknowledged yet (sent
    // or still waiting to be sent); -1 on error.
    long UnacknowledgedBytes() const;
    // The stream's smoothed round trip, in milliseconds; 0 when unknown.
    long RoundTripMs() const;
    // Milliseconds since the peer last acknowledged or sent anything on this
    // stream (an answered keepalive probe counts); -1 when unknown.
    long MillisecondsSincePeerHeard() const;
    // Sends each write as soon as the window allows, instead of holding a
    // short one back until what went before is acknowledged (Nagle's rule):
    // for a sender that sizes its own writes.
    bool SetNoDelay();
    // Acknowledges what arrived at once instead of holding the acknowledgement
    // back (the kernel falls back to delaying after a while: call after reads).
    bool SetQuickAck();
    // Lets the kernel probe an idle connection, so a peer that vanished
    // without closing ends the connection after idle + interval * count seconds.
    bool EnableKeepAlive(int idleSeconds, int intervalSeconds, int count);

    // Raises OnClose(error) on the UI thread, from any thread, if this
    // connection is still the open one by then.
    void NotifyClosed(int error);
    // Ends the connection from the worker that reads it: shuts it down both
    // ways, so the peer notices at once, and raises OnClose(0) as above.
    void ShutDownAndNotifyClosed();

    static std::string ErrorText(int error);
    // The local address every socket binds to, dotted; empty for every
    // local address.
    static std::string LocalAddressText();

  protected:
    virtual void OnConnect(int /*error*/) {}
    virtual void OnAccept(int /*error*/) {}
    virtual void OnClose(int /*error*/) {}
    virtual void OnReadable() {}

  private:
    struct Notifiers;
    void ConnectResolved(std::uint32_t address, std::uint16_t port);
    void ConnectWritable();
    void AcceptReadable();
    void ReleaseHandle();

    int fd_ = -1;  // UI thread; workers use it between Create and Close
    Kind kind_ = Kind::Stream;
    std::atomic<unsigned> generation_{0};  // written on the UI thread: counts handles, so late notices are dropped
    std::unique_ptr<Notifiers> notifiers_;
    std::shared_ptr<AsyncSocket*> alive_;  // lets queued notices find out the socket is gone
};
