#pragma once
// The program's string resources, by number (UTF-8), in the interface's
// language.

#include <string>

// The string with that id, or the empty string when there is none.
std::string LoadResourceString(int id);

namespace strings {
// Notice of a call whose peer gave no sign for the silence limit.
constexpr int kConnectionLost = 1040;
}  // namespace strings
