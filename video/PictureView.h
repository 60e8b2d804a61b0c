#pragma once
// What the peer video stream needs of the window that paints the peer's
// picture. The peer picture view in ui/ implements it.

#include "platform/BlockStore.h"

class PictureView {
  public:
    virtual ~PictureView() = default;
    // The block of the newest decoded frame (a packed bitmap of 32-bit
    // top-down or 24-bit bottom-up rows), or 0 to let go of the frame and show the placeholder. The view
    // keeps its own lock on the block until the next call and repaints
    // without erasing. Called on the video receive thread for frames and on
    // the UI thread with 0; the view paints the block only while holding the
    // stream's FrameLock(), because the decoder rewrites that same block for
    // every frame.
    virtual void ShowFrame(BlockHandle frame) = 0;
};
