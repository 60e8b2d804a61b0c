// The sound devices the settings offer: ALSA's device hints and the sound
// server's devices as pactl lists them.
#include <gtest/gtest.h>

#include "audio/SoundServerDevices.h"
#include "audio/alsa/AlsaDeviceHints.h"
#include "tests/audio/alsa/AsoundrcHome.h"

namespace {

TEST(SoundDevices, ALSAsDefaultComesFirstAndConvertersAreNoChoice) {
    alsa_test::Home();
    for (bool capture : {false, true}) {
        std::vector<SoundDevice> devices = alsa::DeviceHints(capture);
        ASSERT_FALSE(devices.empty());
        EXPECT_EQ(devices.front().name, "default");
        for (const SoundDevice& device : devices) {
            EXPECT_TRUE(device.name == "default" || device.name == "pulse" || device.name == "pipewire" ||
                        device.name.rfind("plughw:", 0) == 0)
                << device.name;
            EXPECT_EQ(device.description.find('\n'), std::string::npos) << device.name;
        }
    }
}

TEST(SoundDevices, TheServersDevicesAreNamedThroughALSAsPulseDevice) {
    const std::string listed =
        "Source #0\n\tState: SUSPENDED\n\tName: alsa_output.pci-0000_00_1f.3.analog-stereo.monitor\n"
        "\tDescription: Monitor of Built-in Audio\n\tDriver: module-alsa-card.c\n"
        "Source #1\n\tName: alsa_input.usb-Logitech_Headset-00.mono-fallback\n"
        "\tDescription: Logitech USB Headset Mono\n\tProperties:\n\t\tdevice.description = \"other\"\n"
        "Source #2\n\tName: bad\"name,{x}\n\tDescription: Hostile\n"
        "Source #3\n\tName: bluez_input.00_11_22\n";
    std::vector<SoundDevice> devices = soundserver::FromList(listed);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "pulse:alsa_input.usb-Logitech_Headset-00.mono-fallback");
    EXPECT_EQ(devices[0].description, "Logitech USB Headset Mono");
    EXPECT_TRUE(devices[0].soundServer);
    EXPECT_EQ(devices[1].name, "pulse:bluez_input.00_11_22");
    EXPECT_EQ(devices[1].description, "");
    EXPECT_TRUE(soundserver::FromList("").empty());
}

}  // namespace
