#pragma once
// The capture drivers' property dialogs, shown by the capture window on
// request: kind 0 the format dialog (every driver), kind 1 the source
// dialog, kind 2 the display dialog. Every kind lets the user choose the
// frame size. The user interface provides the dialogs; tests provide an
// answering fake.

#include <string>
#include <vector>

#include "video/capture/CaptureDriver.h"

struct CaptureProperties {
    int kind = 0;
    std::string driver;  // the driver's description
    FrameSize current;   // the size delivered now
    std::vector<FrameSize> sizes;
    std::vector<DriverDetail> details;
};

class CapturePropertyDialogs {
  public:
    virtual ~CapturePropertyDialogs() = default;
    // Shows the dialog and returns after the user has closed it: 1 and the
    // chosen size when the user accepted, else 0.
    virtual int Show(const CaptureProperties& properties, FrameSize& chosen) = 0;
};
