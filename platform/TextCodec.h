#pragma once
// Texts travel on the wire as bytes of the Korean code page 949 (CP949),
// without a terminating zero; inside the program they are UTF-8.

#include <cstddef>
#include <string>

namespace text {

// UTF-8 to CP949; characters without a CP949 form are dropped.
std::string ToWire(const std::string& utf8);
// CP949 bytes to UTF-8; bytes that do not form a character are dropped.
std::string FromWire(const char* bytes, std::size_t count);

// The longest start of UTF-8 text whose CP949 form takes at most maxBytes
// bytes, cut between characters. A character without a CP949 form counts
// as one byte, the "?" it would become in the code page.
std::string CutToWireBytes(const std::string& utf8, std::size_t maxBytes);

}  // namespace text
