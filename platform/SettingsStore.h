#pragma once
// The per-user settings: an INI file at $XDG_CONFIG_HOME/RezureZezi/qeb.ini
// (default ~/.config/RezureZezi/qeb.ini) with the sections USERINFO,
// CALLINFO, NETWORKINFO, SIZEINFO and AUDIOINFO. Every value is text, numbers
// as decimal text. Nothing is cached: each read goes to the file and each
// write goes there at once, so a value written anywhere is seen by the next
// read anywhere, in this process or another.

#include <string>

namespace settings {
constexpr const char* kUserInfo = "USERINFO";
constexpr const char* kCallInfo = "CALLINFO";
constexpr const char* kNetworkInfo = "NETWORKINFO";
constexpr const char* kSizeInfo = "SIZEINFO";
constexpr const char* kAudioInfo = "AUDIOINFO";
}  // namespace settings

struct PictureSize {
    int width = 0;   // pixels
    int height = 0;  // pixels
    bool operator==(const PictureSize& o) const { return width == o.width && height == o.height; }
    bool operator!=(const PictureSize& o) const { return !(*this == o); }
};

class SettingsStore {
  public:
    // Room of the callers' buffers, terminating zero included: a text read
    // as a number keeps at most 255 bytes, a text at most 259, counted in
    // the stored code page (CP949), not in UTF-8.
    static constexpr std::size_t kNumberBuffer = 256;
    static constexpr std::size_t kTextBuffer = 260;
    static constexpr int kLineSpeedCount = 5;

    // 1 and the stored text when it exists and is not empty, else 0 and the
    // empty text. A longer text is cut between characters to fit.
    static int ReadText(const char* section, const char* key, std::string& text, std::size_t bufferSize = kTextBuffer);
    static int WriteText(const char* section, const char* key, const std::string& text);
    static int ReadNumber(const char* section, const char* key);
    static int WriteNumber(const char* section, const char* key, int number);
    static void DeleteSection(const char* section);

    // Bits per second for NETWORKINFO InternetSpeed 0..4; any other index
    // reads as index 0.
    static int LineSpeed();
    static int LineSpeedAt(int index);
    static PictureSize ReadPictureSize();
    static void WritePictureSize(int width, int height);

    static std::string FilePath();
    // Reads a number the way stored numbers are read: leading white space,
    // an optional sign, digits up to the first other character; none gives 0.
    static int ParseNumber(const std::string& text);
};
