#include "tests/fakes/FakeSoundDriver.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>

#include "audio/PcmSink.h"
#include "audio/PcmSource.h"
#include "audio/SoundBackend.h"

namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, std::vector<std::int16_t>> played;  // guarded by lock
    std::map<std::string, std::string> failures;              // guarded by lock
    std::map<std::string, bool> held;                         // guarded by lock
    std::condition_variable released;                         // with lock
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

bool Refused(const std::string& name, std::string* error) {
    std::lock_guard<std::mutex> guard(TheRegistry().lock);
    auto found = TheRegistry().failures.find(name);
    if (found == TheRegistry().failures.end() || found->second.empty()) return false;
    *error = found->second;
    return true;
}

class FakeSource : public PcmSource {
  public:
    bool Start() override { return true; }
    int Read(std::int16_t* samples, int count, int) override {
        for (int i = 0; i < count; ++i, ++position_) {
            samples[i] = static_cast<std::int16_t>(8000 * std::sin(position_ * 2 * M_PI * 440 / 8000));
        }
        return count;
    }
    void Stop() override {}

  private:
    long position_ = 0;
};

class FakeSink : public PcmSink {
  public:
    explicit FakeSink(std::string name) : name_(std::move(name)) {}
    int Write(const std::int16_t* samples, int count, int timeoutMs) override {
        Registry& registry = TheRegistry();
        std::unique_lock<std::mutex> guard(registry.lock);
        if (!registry.released.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                        [&] { return !registry.held[name_]; })) {
            return 0;  // no room in time
        }
        auto& played = registry.played[name_];
        played.insert(played.end(), samples, samples + count);
        return count;
    }
    void Drop() override {}

  private:
    std::string name_;
};

}  // namespace

void FakeSoundDriver::Install() {
    {
        std::lock_guard<std::mutex> guard(TheRegistry().lock);
        TheRegistry().played.clear();
        TheRegistry().failures.clear();
        TheRegistry().held.clear();
    }
    SoundBackend::RegisterDriver(
        "fake",
        [](const std::string& name, std::string* error) -> std::unique_ptr<PcmSource> {
            if (Refused(name, error)) return nullptr;
            return std::make_unique<FakeSource>();
        },
        [](const std::string& name, std::string* error) -> std::unique_ptr<PcmSink> {
            if (Refused(name, error)) return nullptr;
            return std::make_unique<FakeSink>(name);
        });
}

std::vector<std::int16_t> FakeSoundDriver::Played(const std::string& name) {
    std::lock_guard<std::mutex> guard(TheRegistry().lock);
    return TheRegistry().played[name];
}

void FakeSoundDriver::FailOpen(const std::string& name, const std::string& reason) {
    std::lock_guard<std::mutex> guard(TheRegistry().lock);
    TheRegistry().failures[name] = reason;
}

void FakeSoundDriver::Hold(const std::string& name, bool held) {
    {
        std::lock_guard<std::mutex> guard(TheRegistry().lock);
        TheRegistry().held[name] = held;
    }
    TheRegistry().released.notify_all();
}
