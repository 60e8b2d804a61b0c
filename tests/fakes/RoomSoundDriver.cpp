#include "tests/fakes/RoomSoundDriver.h"

#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "audio/EchoPath.h"
#include "audio/PcmFormat.h"
#include "audio/SoundBackend.h"
#include "audio/paced/RealTimeSink.h"
#include "audio/paced/RealTimeSource.h"
#include "audio/wavfile/WavFileReader.h"
#include "audio/wavfile/WavFileWriter.h"
#include "tests/fakes/Room.h"

namespace {

// A room and the moment its timeline starts, on the echo path's clock.
struct PlacedRoom {
    PlacedRoom(Room::Acoustics acoustics, std::vector<std::int16_t> nearSpeech)
        : room(acoustics, std::move(nearSpeech)) {}
    std::int64_t Now() const { return EchoPath::SteadyClock() - epoch; }
    Room room;
    const std::int64_t epoch = EchoPath::SteadyClock();
};

struct RoomName {
    Room::Acoustics acoustics;
    std::string nearPath, outPath;
};

bool Parse(const std::string& name, RoomName* parsed, std::string* error) {
    std::istringstream in(name);
    std::string delay, attenuation;
    if (!std::getline(in, delay, '|') || !std::getline(in, attenuation, '|') ||
        !std::getline(in, parsed->nearPath, '|')) {
        *error = "room device: expected DELAY_MS|ATTENUATION_DB|NEAR_WAV|OUT_WAV";
        return false;
    }
    std::getline(in, parsed->outPath);
    try {
        parsed->acoustics.delayMs = std::stoi(delay);
        parsed->acoustics.attenuationDb = std::stod(attenuation);
    } catch (const std::exception&) {
        *error = "room device: bad delay or attenuation";
        return false;
    }
    return true;
}

std::vector<std::int16_t> ReadAll(const std::string& path, std::string* error) {
    std::vector<std::int16_t> all;
    WavFileReader reader;
    if (path.empty() || !reader.Open(path, error)) return all;
    std::int16_t chunk[4096];
    for (int got; (got = reader.Read(chunk, 4096)) > 0;) all.insert(all.end(), chunk, chunk + got);
    return all;
}

// The process's rooms by device name, alive while a stream uses them.
std::shared_ptr<PlacedRoom> RoomFor(const std::string& name, RoomName* parsed, std::string* error) {
    static std::mutex lock;
    static std::map<std::string, std::weak_ptr<PlacedRoom>> rooms;
    if (!Parse(name, parsed, error)) return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (auto room = rooms[name].lock()) return room;
    std::string readError;
    auto room = std::make_shared<PlacedRoom>(parsed->acoustics, ReadAll(parsed->nearPath, &readError));
    if (!readError.empty()) {
        *error = readError;
        return nullptr;
    }
    rooms[name] = room;
    return room;
}

class RoomSource : public RealTimeSource {
  public:
    explicit RoomSource(std::shared_ptr<PlacedRoom> room) : room_(std::move(room)) {}
    bool Start() override {
        position_ = room_->Now();
        if (!speaking_) room_->room.StartNearSpeech(position_);
        speaking_ = true;
        return RealTimeSource::Start();
    }

  protected:
    void Produce(std::int16_t* samples, int count) override {
        room_->room.Capture(position_, samples, count);
        position_ += count;
    }

  private:
    const std::shared_ptr<PlacedRoom> room_;
    std::int64_t position_ = 0;  // device thread (and Start, before it runs)
    bool speaking_ = false;      // UI thread
};

class RoomSink : public RealTimeSink {
  public:
    explicit RoomSink(std::shared_ptr<PlacedRoom> room) : room_(std::move(room)), position_(room_->Now()) {}
    bool Open(const std::string& outPath, std::string* error) {
        return outPath.empty() || (writing_ = writer_.Open(outPath, error));
    }
    int DelaySamples() override { return RealTimeSink::DelaySamples() + room_->room.DelaySamples(); }

  protected:
    bool Emit(const std::int16_t* samples, int count) override {
        room_->room.Render(position_, samples, count);
        position_ += count;
        return !writing_ || writer_.Append(samples, count);
    }

  private:
    const std::shared_ptr<PlacedRoom> room_;
    std::int64_t position_;  // device thread: room position of the next emitted sample
    WavFileWriter writer_;
    bool writing_ = false;
};

}  // namespace

void RoomSoundDriver::Install() {
    SoundBackend::RegisterDriver(
        "room",
        [](const std::string& name, std::string* error) -> std::unique_ptr<PcmSource> {
            RoomName parsed;
            auto room = RoomFor(name, &parsed, error);
            if (!room) return nullptr;
            return std::make_unique<RoomSource>(std::move(room));
        },
        [](const std::string& name, std::string* error) -> std::unique_ptr<PcmSink> {
            RoomName parsed;
            auto room = RoomFor(name, &parsed, error);
            if (!room) return nullptr;
            auto sink = std::make_unique<RoomSink>(std::move(room));
            if (!sink->Open(parsed.outPath, error)) return nullptr;
            return sink;
        });
}
