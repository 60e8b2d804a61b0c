#pragma once
// What the video channel needs of the window that shows the peer's picture.
// The peer video window in ui/ implements it.

class PeerVideoSink {
public:
    virtual ~PeerVideoSink() = default;
};
