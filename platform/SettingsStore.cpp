#include "platform/SettingsStore.h"

#include <QSettings>
#include <QString>
#include <climits>
#include <cstdlib>

#include "platform/TextCodec.h"

namespace {

constexpr int kLineSpeeds[SettingsStore::kLineSpeedCount] = {33600, 56000, 128000, 256000, 1024000};

QString KeyPath(const char* section, const char* key) {
    return QString::fromLatin1(section) + QLatin1Char('/') + QString::fromUtf8(key);
}

// The INI file of the store, opened anew for each access.
class StoreFile {
  public:
    StoreFile() : settings_(QString::fromStdString(SettingsStore::FilePath()), QSettings::IniFormat) {}
    QSettings& operator*() { return settings_; }
    QSettings* operator->() { return &settings_; }

  private:
    QSettings settings_;
};

}  // namespace

std::string SettingsStore::FilePath() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        base = ".config";
    }
    return base + "/RezureZezi/qeb.ini";
}

int SettingsStore::ReadText(const char* section, const char* key, std::string& text, std::size_t bufferSize) {
    StoreFile file;
    QVariant value = file->value(KeyPath(section, key));
    // The callers' buffers count the bytes of the text in the code page
    // the system stores texts in (CP949: two bytes per Hangul syllable).
    text = text::CutToWireBytes(value.toString().toStdString(), bufferSize > 0 ? bufferSize - 1 : 0);
    return text.empty() ? 0 : 1;
}

int SettingsStore::WriteText(const char* section, const char* key, const std::string& text) {
    StoreFile file;
    file->setValue(KeyPath(section, key), QString::fromStdString(text));
    file->sync();
    return 1;
}

int SettingsStore::ParseNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) break;  // out of range: clamp below
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

int SettingsStore::ReadNumber(const char* section, const char* key) {
    std::string text;
    ReadText(section, key, text, kNumberBuffer);
    return ParseNumber(text);
}

int SettingsStore::WriteNumber(const char* section, const char* key, int number) {
    return WriteText(section, key, std::to_string(number));
}

void SettingsStore::DeleteSection(const char* section) {
    StoreFile file;
    file->remove(QString::fromLatin1(section));
    file->sync();
}

int SettingsStore::LineSpeedAt(int index) {
    if (index < 0 || index >= kLineSpeedCount) index = 0;
    return kLineSpeeds[index];
}

int SettingsStore::LineSpeed() { return LineSpeedAt(ReadNumber(settings::kNetworkInfo, "InternetSpeed")); }

PictureSize SettingsStore::ReadPictureSize() {
    return {ReadNumber(settings::kUserInfo, "ImageWidth"), ReadNumber(settings::kUserInfo, "ImageHeight")};
}

void SettingsStore::WritePictureSize(int width, int height) {
    WriteNumber(settings::kUserInfo, "ImageWidth", width);
    WriteNumber(settings::kUserInfo, "ImageHeight", height);
}
