#include <array>

#include "platform/bios/registers.h"

namespace {
std::array<SoftwareInterrupt, 256>& handlers() {
  static std::array<SoftwareInterrupt, 256> table{};
  return table;
}
}  // namespace

void platformSetSoftwareInterrupt(uint8_t intNo, SoftwareInterrupt handler) { handlers()[intNo] = handler; }

void platformIntr(uint8_t intNo, CpuRegisters& regs) {
  // An interrupt nobody answers leaves the registers as they were, as an
  // empty vector pointing at an IRET would.
  if (SoftwareInterrupt h = handlers()[intNo]) h(regs);
}
