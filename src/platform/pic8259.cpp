#include "platform/pic8259.h"

// The controller is all inline (pic8259.h); this file keeps its vtable.
