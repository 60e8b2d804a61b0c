#pragma once
// The capture drivers' property dialogs: a small modal dialog that shows
// what the driver says about its device and offers its frame sizes. Kind 0
// is titled as the format dialog, 1 as the source dialog, 2 as the display
// dialog. With KOVANY_MESSAGE_ANSWER set (unattended runs) no dialog is
// shown and the size stays as it is. UI thread.

#include "video/capture/CapturePropertyDialogs.h"

class CapturePropertyDialog : public CapturePropertyDialogs {
  public:
    int Show(const CaptureProperties& properties, FrameSize& chosen) override;
};
