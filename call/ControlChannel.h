#pragma once
// The one TCP connection between the two sides that carries call signalling
// (port 6100). While waiting for calls it listens and keeps accepting: the
// accepted connections wait for their CallRequest (WaitingConnections), and
// the first to deliver one replaces the listening socket, so nobody else
// reaches this side until the call is over; its request is the connection's
// first message handed on. A receive thread reads the connection whenever
// bytes arrive (or it ends) and hands each whole message to the handler. Socket events go to the owner
// window as kControlEvent with these codes: 1 connected, 2 connect failed,
// 3 accepted (a caller's request has come), 4 listen or accept failed, 5
// peer closed, 11 socket not created; for 4 and 11 lParam is the
// system's error number, so the window can tell the user why.
//
// A message longer than the 1,024-byte storage is never read: the channel
// shuts the connection down and reports it as closed by the peer. Keepalive
// probes run every second while the connection is idle; their answers are
// signs of the peer for the call manager's silence limit, and the kernel
// ends a connection whose peer vanished without closing after a minute.

#include <atomic>
#include <cstdint>
#include <string>

#include "call/WaitingConnections.h"
#include "platform/AsyncSocket.h"
#include "platform/WorkerThread.h"
#include "wire/MessageAssembler.h"
#include "wire/PacketBuffer.h"

class MessageTarget;

class ControlMessageHandler {
  public:
    virtual ~ControlMessageHandler() = default;
    // Runs on the control receive thread; the buffer is valid until it returns.
    virtual void OnControlMessage(const PacketBuffer& buffer) = 0;
};

class ControlChannel : public AsyncSocket {
  public:
    static constexpr int kStorageSize = 1024;

    explicit ControlChannel(ControlMessageHandler* handler);
    ~ControlChannel() override;

    int Connect(const std::string& address, MessageTarget* owner);
    int Listen(MessageTarget* owner);
    void Close() override;
    int SendPacket(std::uint32_t type, const void* data, std::uint32_t count);

    bool IsConnected() const { return connected_.load() != 0; }
    bool IsListening() const { return listening_ != 0; }
    // Counts connections: changes when one is established and when it is
    // closed, so what a closed connection left queued can be told apart.
    unsigned ConnectionNumber() const { return connectionNumber_.load(); }

  protected:
    void OnConnect(int error) override;
    void OnAccept(int error) override;
    void OnClose(int error) override;

  private:
    static int ReceiveProcedure(WorkerThread* thread);
    void PostCode(int code, int error = 0);
    // first: a message read before the receive thread starts, handed on first.
    void BeginReceiving(const PacketBuffer* first = nullptr);
    // Makes the caller whose request won the connection of the call.
    void TakeCaller(WaitingCaller& caller);
    // Hands the whole message in the assembler to the handler (receive thread).
    void HandOn();
    void Deliver(const PacketBuffer& message);

    std::atomic<unsigned> connectionNumber_{0};  // written on the UI thread, read by the receive thread
    std::atomic<int> connected_{0};              // written on the UI thread, read by the receive thread
    int listening_ = 0;                          // UI thread
    MessageTarget* owner_ = nullptr;             // UI thread; set before the receive thread starts
    ControlMessageHandler* handler_;
    MessageAssembler assembler_{kStorageSize};  // receive thread only; restarted before it starts
    WorkerThread receiveThread_;
    WaitingConnections waiting_{kStorageSize, [this](WaitingCaller& caller) { TakeCaller(caller); }};  // UI thread
};
