#pragma once
// What the video channel needs of the window that holds the camera: frames
// to send and their format. The local video window in ui/ implements it.

#include "platform/BlockStore.h"

class LocalVideoSource {
  public:
    virtual ~LocalVideoSource() = default;
    // 1 while the camera is open in an accepted format.
    virtual int CaptureReady() const = 0;
    // The size of the frames it gives, in pixels.
    virtual int PictureWidth() const = 0;
    virtual int PictureHeight() const = 0;
    // The current camera frame as a block handle (a packed bitmap), or 0
    // while the camera is closed; update nonzero grabs a new frame first.
    // Called by the video channel's capture and compress threads.
    virtual BlockHandle GrabFrame(int update) = 0;
    // Turns the camera's preview on or off (UI thread).
    virtual void SetPreview(int on) = 0;
};
