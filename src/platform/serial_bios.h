#pragma once
// The BIOS's own serial services on interrupt 14h, over the machine's
// UARTs: what interrupt 14h is on a PC where no FOSSIL was loaded. Port DX
// (0 = COM1) is reached register by register, as the BIOS does, with
// polling and no interrupts:
//   00h initialise: AL is the rate (bits 7-5: 110, 150, 300, 600, 1200,
//       2400, 4800, 9600 bit/s), parity (4-3), stop bits (2) and word
//       length (1-0) byte; answers as 03h.
//   01h send AL: waits for DSR and CTS, then for the holding register;
//       AH is the line status, bit 7 set when the wait timed out.
//   02h receive into AL: waits for DSR, then for a character; AH is the
//       line status's error bits, bit 7 set when the wait timed out.
//   03h status: AH the line status, AL the modem status.
// Every other function (the FOSSIL's own, initialisation with 1954h among
// them) and every port without a chip leave the registers as they were.
#include <cstdint>

#include "platform/registers.h"

void platformSerialBiosInterrupt(CpuRegisters& regs);

// How long the send and receive services wait for the modem and the chip
// before they report a time-out.
constexpr uint32_t serialBiosTimeoutMs = 1000;
