#pragma once
// A reader that stopped reading, for tests: fills a pipe until a write would
// wait, and leaves the write end in the mode it had.

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace testing_support {

inline void FillPipe(int writeEnd) {
    const int flags = ::fcntl(writeEnd, F_GETFL);
    ::fcntl(writeEnd, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (::write(writeEnd, block.data(), block.size()) > 0) {
    }
    while (::write(writeEnd, "x", 1) > 0) {
    }
    ::fcntl(writeEnd, F_SETFL, flags);
}

}  // namespace testing_support
