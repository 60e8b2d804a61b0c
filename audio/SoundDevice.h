#pragma once
// A sound device as the settings offer it.

#include <string>

struct SoundDevice {
    std::string name;          // as AUDIOINFO "InputDevice" / "OutputDevice" store it
    std::string description;   // what the device says about itself; may be empty
    bool soundServer = false;  // one of the desktop sound server's own devices
};
