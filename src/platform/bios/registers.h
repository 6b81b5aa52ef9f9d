#pragma once
// Processor registers for software interrupts (video BIOS, equipment list,
// FOSSIL, DOS and the multitasker interfaces), which the platform answers.
#include <cstdint>

struct CpuRegisters {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0, flags = 0;

  uint8_t al() const { return ax & 0xFF; }
  uint8_t ah() const { return ax >> 8; }
  uint8_t bl() const { return bx & 0xFF; }
  uint8_t bh() const { return bx >> 8; }
  uint8_t cl() const { return cx & 0xFF; }
  uint8_t ch() const { return cx >> 8; }
  void setAl(uint8_t v) { ax = (ax & 0xFF00) | v; }
  void setAh(uint8_t v) { ax = (ax & 0x00FF) | (uint16_t(v) << 8); }
  void setBl(uint8_t v) { bx = (bx & 0xFF00) | v; }
  void setBh(uint8_t v) { bx = (bx & 0x00FF) | (uint16_t(v) << 8); }
  void setCl(uint8_t v) { cx = (cx & 0xFF00) | v; }
  void setCh(uint8_t v) { cx = (cx & 0x00FF) | (uint16_t(v) << 8); }
};

// Runs software interrupt intNo with the registers.
void platformIntr(uint8_t intNo, CpuRegisters& regs);

// A handler for one software interrupt; the services that emulate a BIOS or
// DOS interface install theirs.
using SoftwareInterrupt = void (*)(CpuRegisters& regs);
void platformSetSoftwareInterrupt(uint8_t intNo, SoftwareInterrupt handler);
