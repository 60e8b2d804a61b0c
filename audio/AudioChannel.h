#pragma once
// The voice of a call in both directions over UDP (the operations the call
// manager and the main window drive). All operations run on the UI thread.

#include <string>

#include "platform/MessageTarget.h"

class AudioChannel {
public:
    AudioChannel();
    ~AudioChannel();
    AudioChannel(const AudioChannel&) = delete;
    AudioChannel& operator=(const AudioChannel&) = delete;

    void SetNotifyTarget(MessageTarget* window, unsigned message);
    int OpenReceiver(int localPort, const std::string& peerAddress);
    int ConnectSender(const std::string& peerAddress, int peerPort);
    void CloseSender();
    void CloseReceiver();
    int VoiceOn();
    void VoiceOff();
    long OnSocketNotify(WParam code, LParam value);
};
