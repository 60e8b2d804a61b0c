#pragma once
// The one table of window messages that the system's objects and windows
// exchange, and the notification codes they carry in wParam.

namespace wm {

constexpr unsigned kUser = 0x0400;
constexpr unsigned kClose = 0x0010;
constexpr unsigned kCommand = 0x0111;

constexpr unsigned kDisplayState = kUser + 200;     // wParam: display state 0..3
constexpr unsigned kCaptureLayout = kUser + 300;    // lay the local video window out
constexpr unsigned kCaptureLost = kUser + 301;      // the open camera has gone -> main window
constexpr unsigned kVolumeMoved = kUser + 400;      // volume wedge -> control bar
constexpr unsigned kControlMessage = kUser + 1000;  // wParam: control message type; launcher notices
constexpr unsigned kControlEvent = kUser + 1001;    // wParam: control connection code, or 6
constexpr unsigned kVideoNotice = kUser + 1002;     // wParam: 7, 8, 9, 10
constexpr unsigned kAudioNotice = kUser + 1003;     // wParam: 7, 8, 9, 10, forwarded codes
constexpr unsigned kVoiceSocket = kUser + 1010;     // relayed to the audio channel
constexpr unsigned kVideoSocket = kUser + 1011;     // relayed to the video channel
constexpr unsigned kStateChanged = kUser + 1020;    // CallStatus -> status panel
constexpr unsigned kVideoFlagsChanged = kUser + 1021;
constexpr unsigned kAudioFlagsChanged = kUser + 1022;
constexpr unsigned kMixerControlChange = 0x03D1;  // mixer -> control bar

// Control connection codes (kControlEvent).
constexpr int kOutgoingConnected = 1;
constexpr int kOutgoingFailed = 2;
constexpr int kIncomingAccepted = 3;
constexpr int kListenFailed = 4;
constexpr int kPeerClosed = 5;
constexpr int kCallEnded = 6;
// Posted by the call manager: no sign of the peer for the silence limit.
constexpr int kConnectionLost = 12;
constexpr int kSocketCreateFailed = 11;

// Media channel notices (kVideoNotice, kAudioNotice).
constexpr int kOwnMediaStarted = 7;
constexpr int kOwnMediaStopped = 8;
constexpr int kPeerMediaShown = 9;
constexpr int kPeerMediaHidden = 10;

// Launcher notices (wParam of kControlMessage sent to the launcher).
constexpr int kLauncherOpened = 100;
constexpr int kLauncherConnected = 1;
constexpr int kLauncherClosing = 0;

}  // namespace wm

// Command ids of the main window (kCommand's wParam).
namespace cmd {
constexpr int kToggleLocalVideo = 1001;
constexpr int kTogglePeerVideo = 1002;
constexpr int kCallAddress = 1003;
constexpr int kHangUp = 1004;
constexpr int kSettings = 1009;
constexpr int kExit = 1010;
constexpr int kConnectDialog = 1016;
constexpr int kSavePeerPicture = 1017;
constexpr int kApplyVideoSwitch = 1018;
}  // namespace cmd
