#pragma once
// Start-up and the exit procedure of the door.
#include <cstdint>
#include <string_view>

#include "config/control_file.h"
#include "config/drop_file.h"

void startDoor(std::string_view ctlFileName);

// The fields the control file and the drop file fill in, bound to the
// session's own.
ControlFields doorControlFields();
DropFields doorDropFields();
// The door's exit step, at every end of a visit: the port drained and
// closed, the video mode and the normal cursor put back.
void doorExitProc();

// The local video mode, through the video BIOS.
uint16_t doorVideoMode();
void doorSetVideoMode(uint16_t mode);
