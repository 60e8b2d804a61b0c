#pragma once
// Shared helpers of the test binaries: a Qt application for the message
// layer, event pumping with a bound, a private settings location, and a
// message target that records what reaches it.

#include <QTemporaryDir>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/MessageTarget.h"

class QObject;

namespace testing_support {

// Runs the UI thread's events until done() or timeoutMs passes; returns done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Runs the UI thread's events for ms milliseconds.
void PumpFor(int ms);
// Sends a key press and its release to target, as the keyboard would (a
// widget that ignores the press hands it on to its parents); whether
// someone took the press.
bool PressKey(QObject* target, int key);

// One read of up to size bytes from a connected socket, and when the kernel
// took its last byte (ms of the real-time clock; the time of the read when
// the socket gives no stamp: SO_TIMESTAMPNS was not on when it arrived).
// Returns what recvmsg returns.
long ReceiveStamped(int connection, unsigned char* data, std::size_t size, double& arrivedMs);

// Points XDG_CONFIG_HOME at a fresh temporary folder for its lifetime.
class TempConfigHome {
  public:
    TempConfigHome();
    ~TempConfigHome();
    std::string Path() const { return dir_.path().toStdString(); }

  private:
    QTemporaryDir dir_;
    std::string previous_;
    bool hadPrevious_ = false;
};

struct RecordedMessage {
    unsigned message;
    WParam wParam;
    LParam lParam;
    bool operator==(const RecordedMessage& o) const {
        return message == o.message && wParam == o.wParam && lParam == o.lParam;
    }
};

class RecordingTarget : public MessageTarget {
  public:
    long OnMessage(unsigned message, WParam wParam, LParam lParam) override;
    std::vector<RecordedMessage> messages;
    // Messages with this number, in arrival order (their wParam values).
    std::vector<WParam> Codes(unsigned message) const;
    std::function<void(const RecordedMessage&)> onMessage;
    // Runs events until everything posted to this target so far, and
    // everything its handling posts here in turn, has arrived: posts a
    // marker (never recorded) behind it, again while a round brought new
    // messages. The way to wait before asserting that something did not
    // happen. False when that took longer than timeoutMs.
    bool Drain(int timeoutMs = 5000);

  private:
    static constexpr unsigned kDrainMarker = 0xBFFE;
    int markersPosted_ = 0;
    int markersSeen_ = 0;
};

}  // namespace testing_support
