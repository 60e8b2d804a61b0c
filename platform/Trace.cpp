#include "platform/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace trace {

bool Enabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("KOVANY_TRACE");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return enabled;
}

void Line(const char* format, ...) {
    if (!Enabled()) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "kovany-phone: %s\n", text);
}

}  // namespace trace
