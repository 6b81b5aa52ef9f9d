#include "platform/pic8259.h"

uint8_t Pic8259::in(uint16_t port) {
  if (port == commandPort_) return readIsr_ ? regs.isr : regs.irr;
  return regs.imr;
}

void Pic8259::out(uint16_t port, uint8_t value) {
  if (port != commandPort_) {
    regs.imr = value;
    return;
  }
  if (value == picReadIrr || value == picReadIsr) {
    readIsr_ = value == picReadIsr;
  } else if (value == picNonSpecificEoi) {
    if (int line = picEndsNext(regs); line >= 0) regs.isr = static_cast<uint8_t>(regs.isr & ~(1u << line));
  } else if ((value & 0xF8) == picSpecificEoi) {
    regs.isr = static_cast<uint8_t>(regs.isr & ~(1u << (value & 7)));
  }
  // Initialisation words are not modelled: the BIOS has already set the
  // controllers up, and nothing in the door programs them again.
}
