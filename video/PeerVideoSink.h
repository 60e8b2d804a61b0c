#pragma once
// What the video channel needs of the window that shows the peer's picture.
// The peer video window in ui/ implements it; the stream work itself
// (decoding into the window's picture view) is PeerVideoStream's.

#include <cstdint>

// The 16-byte payload of the video format message: four unsigned 32-bit
// little-endian values.
struct StreamFormat {
    std::uint32_t captureReady = 0;
    std::uint32_t width = 0;   // pixels
    std::uint32_t height = 0;  // pixels
    std::uint32_t compression = 0;
};

class PeerVideoSink {
  public:
    virtual ~PeerVideoSink() = default;
    // UI thread: a stream starts; the window takes the stream's size. Returns 1.
    virtual int StartStream(const StreamFormat& format) = 0;
    // Video receive thread: one compressed frame of the running stream.
    virtual void ReceiveFrame(const unsigned char* payload, std::uint32_t length) = 0;
    // UI thread: the stream ends; the window shows its placeholder again.
    virtual void StopStream() = 0;
    // UI thread: show the window (the channel shows it when a stream starts).
    virtual void ShowPeerWindow() = 0;
};
