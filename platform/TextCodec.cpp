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

}  // namespace text
