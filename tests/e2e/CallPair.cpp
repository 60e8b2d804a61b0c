#include "tests/e2e/CallPair.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace e2e {

namespace {

// The folder holding the two steady tones the pairs record, tone-a.wav
// (440 Hz) and tone-b.wav (660 Hz), made once per test process and removed
// at its end; empty if sox failed. Long enough for the longest soak: the
// copies record them in real time.
const std::string& ToneFolder() {
    static const QTemporaryDir dir;
    static const std::string folder = [] {
        for (auto [name, hz] : {std::pair{"/tone-a.wav", 440}, std::pair{"/tone-b.wav", 660}}) {
            std::string sox = "sox -q -n -r 8000 -c 1 -b 16 '" + dir.path().toStdString() + name +
                              "' synth 1200 sine " + std::to_string(hz) + " vol 0.5";
            if (std::system(sox.c_str()) != 0) return std::string();
        }
        return dir.path().toStdString();
    }();
    return folder;
}

// A name of the pair's own for a shared tone (a hard link, else a copy), so
// that a test may delete its input without taking it from the next pair.
bool PlaceTone(const std::string& tone, const std::string& input) {
    std::error_code error;
    std::filesystem::create_hard_link(tone, input, error);
    return !error || std::filesystem::copy_file(tone, input, error);
}

}  // namespace

ProcessFigures FiguresOf(pid_t pid) {
    ProcessFigures f;
    const QString fds = QString("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::NoDotAndDotDot | QDir::System)) {
        ++f.descriptors;
        f.descriptorNames += QFile::symLinkTarget(fds + "/" + fd).toStdString() + ";";
    }
    f.threads = static_cast<int>(StatusField(pid, "Threads"));
    for (const QString& task : QDir(QString("/proc/%1/task").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::Dirs)) {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/task/" + task.toStdString() + "/comm");
        std::string name;
        std::getline(comm, name);
        f.threadNames += name + ";";
        if (name != "Thread (pooled)") ++f.ownThreads;
    }
    f.residentKb = StatusField(pid, "VmRSS");
    return f;
}

ProcessFigures SettledFiguresOf(pid_t pid) {
    // A command connection just answered or a worker just stopped may take
    // a moment to go: the figures count once two readings 300 ms apart agree.
    ProcessFigures last = FiguresOf(pid);
    for (int i = 0; i < 20; ++i) {
        QThread::msleep(300);
        ProcessFigures now = FiguresOf(pid);
        if (now.OwnDescriptors() == last.OwnDescriptors() && now.ownThreads == last.ownThreads) return now;
        last = now;
    }
    return last;
}

long WavDataBytes(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || info.st_size < 44) return 0;
    return static_cast<long>(info.st_size) - 44;
}

bool WavEndsInSound(const std::string& path) {
    long bytes = WavDataBytes(path);
    if (bytes < 2) return false;
    long take = std::min<long>(bytes, 16000) & ~1L;  // the last second at most
    std::ifstream in(path, std::ios::binary);
    in.seekg(44 + bytes - take);
    std::vector<char> data(static_cast<std::size_t>(take));
    in.read(data.data(), take);
    for (long i = 0; i + 1 < take; i += 2) {
        int sample = static_cast<std::int16_t>(static_cast<unsigned char>(data[i]) |
                                               (static_cast<unsigned char>(data[i + 1]) << 8));
        if (std::abs(sample) > 500) return true;
    }
    return false;
}

CallPair::CallPair(std::string callerAt, std::string calleeAt)
    : callerAddress(std::move(callerAt)), calleeAddress(std::move(calleeAt)), folder_(dir_.path().toStdString()) {}

std::string CallPair::InputOf(const PhoneProcess& side) const {
    return folder_ + (&side == &caller ? "/tone-a.wav" : "/tone-b.wav");
}

std::string CallPair::OutputOf(const PhoneProcess& side) const {
    return folder_ + (&side == &caller ? "/a/heard.wav" : "/b/heard.wav");
}

bool CallPair::Start() {
    // Each side plays into a folder of its own.
    if (!QDir().mkpath(QString::fromStdString(folder_ + "/a")) ||
        !QDir().mkpath(QString::fromStdString(folder_ + "/b"))) {
        return false;
    }
    const std::string& tones = ToneFolder();
    if (tones.empty() || !PlaceTone(tones + "/tone-a.wav", InputOf(caller)) ||
        !PlaceTone(tones + "/tone-b.wav", InputOf(callee))) {
        return false;
    }
    for (PhoneProcess* side : {&caller, &callee}) {
        PhoneProcess::Options options = PhoneProcess::At(side == &caller ? callerAddress : calleeAddress);
        options.messageAnswer = "wait";
        options.networkNamespace = networkNamespace;
        // One malloc arena: the arena glibc sets up for each new thread of
        // Qt's pool would otherwise count as the copy growing; a leak still does.
        options.environment["MALLOC_ARENA_MAX"] = "1";
        // A fixed threshold for mapping large blocks: glibc raises it after
        // the first large one is freed, and later large blocks then stay
        // resident in the heap once freed (2 MB was seen), which would count
        // as growth too.
        options.environment["MALLOC_MMAP_THRESHOLD_"] = "131072";
        options.settings.insert(settings.begin(), settings.end());
        options.settings["AUDIOINFO/InputDevice"] = "wav:" + InputOf(*side);
        options.settings["AUDIOINFO/OutputDevice"] = "wav:" + OutputOf(*side);
        if (!side->Start(options) || !side->WaitForTrace("control listening")) return false;
    }
    return true;
}

bool CallPair::Connect(int n) {
    if (!caller.Command("1003 " + calleeAddress)) return false;
    if (!callee.WaitForTraceCount(kQuestion, n) || !callee.Answer("yes")) return false;
    for (PhoneProcess* side : {&caller, &callee}) {
        if (!side->WaitForTraceCount("display state 3", n) ||
            !side->WaitForTraceCount("control received 0x1006 0", n) ||
            !side->WaitForTraceCount("control received 0x1008 0", n)) {
            return false;
        }
    }
    // Both players are open now (each side's receiver was bound before it
    // offered its voice): the call's sound is what the files gain from here.
    callerHeardAtStart_ = WavDataBytes(OutputOf(caller));
    calleeHeardAtStart_ = WavDataBytes(OutputOf(callee));
    return true;
}

bool CallPair::Hears(PhoneProcess& side, long minBytes) {
    std::string heard = OutputOf(side);
    long start = &side == &caller ? callerHeardAtStart_ : calleeHeardAtStart_;
    return WaitUntil([&] { return WavDataBytes(heard) >= start + minBytes && WavEndsInSound(heard); }, 10000);
}

bool CallPair::CarriesVoiceAndVideo(int n, long minBytes) {
    for (PhoneProcess* side : {&caller, &callee}) {
        if (!side->WaitForTraceCount("video first peer frame decoded", n, 15000) || !Hears(*side, minBytes)) {
            return false;
        }
    }
    return true;
}

bool CallPair::HangUp(int n, PhoneProcess& side) {
    if (!side.Command("1004")) return false;
    return caller.WaitForTraceCount("control listening", n + 1) && callee.WaitForTraceCount("control listening", n + 1);
}

std::string CallPair::Traces() { return "caller:\n" + caller.Trace() + "\ncallee:\n" + callee.Trace(); }

}  // namespace e2e
