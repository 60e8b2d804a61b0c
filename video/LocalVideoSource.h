#pragma once
// What the video channel needs of the window that holds the camera: frames
// to send and their format. The local video window in ui/ implements it.

class LocalVideoSource {
public:
    virtual ~LocalVideoSource() = default;
};
