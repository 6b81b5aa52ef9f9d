#pragma once
// The FOSSIL driver on interrupt 14h, over the lines behind COM1 to COM4
// (FOSSIL port 0 is COM1). It answers initialisation with 1954h.
// SCRAWLMARK_FOSSIL=absent leaves interrupt 14h to the BIOS's own serial
// services (serial_bios.h), as on a machine where no FOSSIL was loaded.
#include <string>

#include "platform/registers.h"

// Installs the driver, or leaves it out when the setting says so. Returns
// an error text for a setting it does not know, else "".
std::string platformFossilInstall();

// The driver's interrupt handler itself (tests call it directly).
void platformFossilInterrupt(CpuRegisters& regs);

