#pragma once
// One side of a voice call inside a test process: an AudioChannel, the main
// window's part (relaying WM_USER+1010 to the channel and recording the
// channel's WM_USER+1003 notices), and the settings that make its sockets
// bind to its own local address and its devices open. The settings store is
// shared by the process, so every operation that creates a socket or opens
// a device runs under Use(), which writes this side's settings first.

#include <functional>
#include <string>

#include "audio/AudioChannel.h"
#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"
#include "tests/fakes/TestSupport.h"

class VoiceSide {
  public:
    VoiceSide(std::string address, std::string input, std::string output)
        : address_(std::move(address)), input_(std::move(input)), output_(std::move(output)) {
        window.onMessage = [this](const testing_support::RecordedMessage& m) {
            if (m.message == wm::kVoiceSocket) channel.OnSocketNotify(m.wParam, m.lParam);
        };
        channel.SetNotifyTarget(&window, wm::kVoiceSocket);
    }

    template <typename Fn>
    auto Use(Fn fn) {
        SettingsStore::WriteText(settings::kNetworkInfo, "LocalAddress", address_);
        SettingsStore::WriteText(settings::kAudioInfo, "InputDevice", input_);
        SettingsStore::WriteText(settings::kAudioInfo, "OutputDevice", output_);
        return fn();
    }
    // The call set-up of both sides, as the call manager does it (role 0 binds 6120).
    int OpenReceiver(int role, const VoiceSide& peer) {
        return Use([&] { return channel.OpenReceiver(6120 + role, peer.address_, 6120 + (1 - role)); });
    }
    // The connect's notice is handled here, so the recorder it opens is this side's.
    int ConnectSender(int role, const VoiceSide& peer) {
        return Use([&] {
            int connected = channel.ConnectSender(peer.address_, 6120 + (1 - role));
            window.Drain();
            return connected;
        });
    }
    int VoiceOn() {
        return Use([&] { return channel.VoiceOn(); });
    }
    std::vector<WParam> Notices() const { return window.Codes(wm::kAudioNotice); }
    const std::string& Address() const { return address_; }

    testing_support::RecordingTarget window;
    AudioChannel channel;

  private:
    std::string address_, input_, output_;
};
