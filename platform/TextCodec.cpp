#include "platform/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace {

// Converts with iconv, skipping any byte that cannot start a character.
std::string Convert(const char* to, const char* from, const char* bytes, std::size_t count) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string out;
    std::vector<char> chunk(4 * count + 16);
    char* in = const_cast<char*>(bytes);
    std::size_t inLeft = count;
    while (inLeft > 0) {
        char* outPtr = chunk.data();
        std::size_t outLeft = chunk.size();
        std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(chunk.data(), outPtr);
        if (result == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            ++in;  // EILSEQ or an incomplete character at the end
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

namespace text {

std::string ToWire(const std::string& utf8) { return Convert("CP949", "UTF-8", utf8.data(), utf8.size()); }

std::string FromWire(const char* bytes, std::size_t count) { return Convert("UTF-8", "CP949", bytes, count); }

std::string CutToWireBytes(const std::string& utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes) return utf8;  // no character takes more bytes in CP949 than in UTF-8
    std::size_t used = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::size_t next = at + 1;
        while (next < utf8.size() && (static_cast<unsigned char>(utf8[next]) & 0xC0) == 0x80) ++next;
        std::size_t width = static_cast<unsigned char>(utf8[at]) < 0x80 ? 1 : ToWire(utf8.substr(at, next - at)).size();
        used += width == 0 ? 1 : width;
        if (used > maxBytes) break;
        at = next;
    }
    return utf8.substr(0, at);
}

}  // namespace text
