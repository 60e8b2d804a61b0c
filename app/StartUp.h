#pragma once
// The start-up procedure: one copy per user, display and settings location;
// "setup" (any letter case) runs only the settings dialog; the first run asks
// for the settings; then the main window runs modally and the program ends
// when it closes.

#include <string>

namespace startup {

// Returns the program's exit status.
int Run(const std::string& commandLine);

// "setup" in any mix of letter case and nothing else.
bool IsSetupWord(const std::string& commandLine);

}  // namespace startup
