// Linked only into the test build of the phone (kovany-phone-room): the
// simulated room becomes a sound driver before main runs, so the settings
// can name "room:..." devices. The phone users get has no such driver.
#include "tests/fakes/RoomSoundDriver.h"

namespace {
const bool kRoomInstalled = (RoomSoundDriver::Install(), true);
}
