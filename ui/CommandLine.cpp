#include "ui/CommandLine.h"

#include <climits>

namespace {

long LeadingNumber(const std::string& text) {
    long number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        if (number > (LONG_MAX - (c - '0')) / 10) return 0;  // not a descriptor anyone could name
        number = number * 10 + (c - '0');
    }
    return number;
}

}  // namespace

CommandLine CommandLine::Parse(const std::string& text) {
    CommandLine line;
    std::size_t comma = text.find(',');
    if (comma == std::string::npos || comma == 0) {
        line.launcher = LeadingNumber(text);
        return line;
    }
    line.launcher = LeadingNumber(text.substr(0, comma));
    line.address = text.substr(comma + 1);
    return line;
}
