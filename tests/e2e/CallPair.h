#pragma once
// Two real copies for call tests driven from outside, a caller and a callee
// on loopback addresses of the test's choosing (so a test can run beside
// others that use the call's fixed ports elsewhere), both in manual mode (the call-request question
// waits for "answer yes" on the command socket), each recording a steady
// tone from a WAV file and playing the peer's voice into a WAV file of its
// own (in a folder of its own). Calls are placed with command 1003 and answered with "answer yes".

#include <QTemporaryDir>
#include <map>
#include <string>

#include "tests/e2e/PhoneProcess.h"

namespace e2e {

// What /proc says of a running copy.
struct ProcessFigures {
    int descriptors = 0;
    std::string descriptorNames;  // what each descriptor is open on, then ';'
    int threads = 0;
    std::string threadNames;  // each thread's name, then ';'
    // Threads but Qt's global pool, whose workers the painter borrows and
    // which end on their own after 30 s idle: the phone's own.
    int ownThreads = 0;
    // Descriptors but the one event descriptor each of those pool threads holds.
    int OwnDescriptors() const { return descriptors - (threads - ownThreads); }
    long residentKb = 0;
};
ProcessFigures FiguresOf(pid_t pid);
// The figures once they hold still (bounded).
ProcessFigures SettledFiguresOf(pid_t pid);

class CallPair {
  public:
    CallPair(std::string callerAddress, std::string calleeAddress);
    // Starts both copies and waits until both listen.
    bool Start();
    // Places call number n (1 for the first of the run) and answers it:
    // true once both sides are connected and have both media offered.
    bool Connect(int n);
    // Waits until call n carries video both ways (each side decoded a peer
    // frame) and voice both ways (each output WAV holds at least minBytes of
    // sound that is not silence).
    bool CarriesVoiceAndVideo(int n, long minBytes = 4000);
    // Waits until side's output WAV gained minBytes since the call was up
    // and its last second holds sound.
    bool Hears(PhoneProcess& side, long minBytes = 4000);
    // Hangs call n up from `side` and waits until both listen again.
    bool HangUp(int n, PhoneProcess& side);

    std::string OutputOf(const PhoneProcess& side) const;
    std::string InputOf(const PhoneProcess& side) const;
    std::string Traces();

    const std::string callerAddress;
    const std::string calleeAddress;
    std::string networkNamespace;  // where both copies run (set before Start); empty: the test's own
    std::map<std::string, std::string> settings;  // "SECTION/Key" -> value for both copies (set before Start)
    PhoneProcess caller;
    PhoneProcess callee;

  private:
    QTemporaryDir dir_;
    std::string folder_;
    long callerHeardAtStart_ = 0;  // bytes of sound each side had played when the call was up
    long calleeHeardAtStart_ = 0;
};

// Bytes of a WAV file after its 44-byte header, and whether its last
// second holds sound (any sample beyond a small noise floor).
long WavDataBytes(const std::string& path);
bool WavEndsInSound(const std::string& path);

}  // namespace e2e
