#include "tests/audio/alsa/AsoundrcHome.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace alsa_test {

namespace {

std::string FileDevice(const std::string& name, const std::string& played, const std::string& recorded) {
    return "pcm." + name + " {\n  type file\n  slave.pcm \"null\"\n  format \"raw\"\n  file \"" + played +
           "\"\n  infile \"" + recorded + "\"\n}\n";
}

std::string PlugDevice(const std::string& name, const std::string& slave) {
    return "pcm." + name + " {\n  type plug\n  slave {\n    pcm \"" + slave +
           "\"\n    format S16_LE\n    rate 48000\n    channels 2\n  }\n}\n";
}

}  // namespace

const std::string& Home() {
    static QTemporaryDir* dir = new QTemporaryDir;  // kept for the process, as ALSA keeps its configuration
    static const std::string home = [] {
        std::string path = dir->path().toStdString();
        std::ofstream rc(path + "/.asoundrc");
        rc << FileDevice("kovany_play", path + "/played.raw", path + "/recorded.raw")
           << FileDevice("kovany_record", "/dev/null", path + "/recorded.raw")
           << FileDevice("kovany_file48", path + "/played48.raw", path + "/recorded48.raw")
           << PlugDevice("kovany_play48", "kovany_file48") << PlugDevice("kovany_record48", "kovany_file48")
           << FileDevice("kovany_default_file", path + "/default.raw", path + "/recorded.raw")
           << "pcm.!default { type plug slave.pcm \"kovany_default_file\" }\n";
        setenv("HOME", path.c_str(), 1);
        unsetenv("ALSA_CONFIG_PATH");
        return path;
    }();
    return home;
}

std::string PathOf(const std::string& file) { return Home() + "/" + file; }

std::vector<std::int16_t> ReadRaw(const std::string& file) {
    std::ifstream in(PathOf(file), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return samples;
}

void WriteRaw(const std::string& file, const std::vector<std::int16_t>& samples) {
    std::ofstream out(PathOf(file), std::ios::binary | std::ios::trunc);
    for (std::int16_t s : samples) {
        out.put(static_cast<char>(s & 0xff));
        out.put(static_cast<char>((s >> 8) & 0xff));
    }
}

}  // namespace alsa_test
