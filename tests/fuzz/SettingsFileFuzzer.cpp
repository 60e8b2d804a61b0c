// The settings file as a damaged disk or another program may leave it: the
// input becomes qeb.ini, and every value the phone reads at start and
// during a call is read from it, then written back and read again.
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/SettingsStore.h"
#include "platform/TextCodec.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

struct Key {
    const char* section;
    const char* key;
};

// Every key the phone reads.
constexpr Key kKeys[] = {
    {settings::kUserInfo, "UseAudio"},        {settings::kUserInfo, "UseVideo"},
    {settings::kUserInfo, "VideoQuality"},    {settings::kUserInfo, "CAPTUREDRIVER"},
    {settings::kUserInfo, "RunCount"},        {settings::kUserInfo, "ImageWidth"},
    {settings::kUserInfo, "ImageHeight"},     {settings::kCallInfo, "Address00"},
    {settings::kCallInfo, "Address09"},       {settings::kNetworkInfo, "InternetSpeed"},
    {settings::kNetworkInfo, "LocalAddress"}, {settings::kAudioInfo, "InputDevice"},
    {settings::kAudioInfo, "OutputDevice"},
};

void ReadEverything() {
    // Texts come back in UTF-8, cut to the callers' buffers as counted in
    // the stored code page.
    for (const Key& k : kKeys) {
        std::string text;
        if (SettingsStore::ReadText(k.section, k.key, text) &&
            (text.empty() || text::ToWire(text).size() >= SettingsStore::kTextBuffer)) {
            std::abort();
        }
        std::string number;
        SettingsStore::ReadText(k.section, k.key, number, SettingsStore::kNumberBuffer);
        if (text::ToWire(number).size() >= SettingsStore::kNumberBuffer) std::abort();
        (void)SettingsStore::ReadNumber(k.section, k.key);
    }
    int speed = SettingsStore::LineSpeed();
    bool known = false;
    for (int i = 0; i < SettingsStore::kLineSpeedCount; ++i) known |= speed == SettingsStore::LineSpeedAt(i);
    if (!known) std::abort();
    (void)SettingsStore::ReadPictureSize();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::StartProcess(argc, argv);
    QDir().mkpath(QString::fromStdString(SettingsStore::FilePath()).section('/', 0, -2));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QFile file(QString::fromStdString(SettingsStore::FilePath()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    ReadEverything();
    // What the phone writes into such a file must read back as written.
    SettingsStore::WriteNumber(settings::kNetworkInfo, "InternetSpeed", 3);
    SettingsStore::WritePictureSize(176, 144);
    if (SettingsStore::ReadNumber(settings::kNetworkInfo, "InternetSpeed") != 3) std::abort();
    if (SettingsStore::ReadPictureSize() != PictureSize{176, 144}) std::abort();
    ReadEverything();
    return 0;
}
