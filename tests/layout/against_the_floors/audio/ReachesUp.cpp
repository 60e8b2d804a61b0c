// Fixture for the layout check: an audio source that reaches the call above it.
#include "call/CallManager.h"
