#pragma once
// What every fuzz target needs before its first input: a Qt application on
// the calling thread (the UI thread of the message layer, headless) and
// private settings and runtime folders, so a target never reads or writes
// the user's own.

namespace fuzz_support {

// Call once from LLVMFuzzerInitialize.
void StartProcess(int* argc, char*** argv);
// Runs the UI thread's pending events once.
void PumpEvents();

}  // namespace fuzz_support
