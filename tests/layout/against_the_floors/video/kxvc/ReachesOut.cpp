// Fixture for the layout check: the codec module reaching past its interface.
#include "video/VideoChannel.h"
