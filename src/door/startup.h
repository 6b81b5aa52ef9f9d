#pragma once
// Start-up and the exit procedure of the door.
#include <cstdint>
#include <string_view>

void startDoor(std::string_view ctlFileName);
void doorExitProc();

// The local video mode, through the video BIOS.
uint16_t doorVideoMode();
void doorSetVideoMode(uint16_t mode);
