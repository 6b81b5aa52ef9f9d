#include "platform/pic8259.h"

int picSelect(const PicRegisters& pic) {
  for (int line = 0; line < 8; ++line) {
    const uint8_t bit = static_cast<uint8_t>(1u << line);
    // A line in service blocks itself and every line below it.
    if (pic.isr & bit) return -1;
    if ((pic.irr & bit) && !(pic.imr & bit)) return line;
  }
  return -1;
}

int picResolve(const PicRegisters& primary, const PicRegisters& secondary) {
  constexpr int cascadeLine = 2;
  const int fromSecondary = picSelect(secondary);
  PicRegisters view = primary;
  // The secondary's output is what the primary sees on its cascade line.
  view.irr = static_cast<uint8_t>(view.irr & ~(1u << cascadeLine));
  if (fromSecondary >= 0) view.irr |= 1u << cascadeLine;
  const int line = picSelect(view);
  if (line == cascadeLine) return 8 + fromSecondary;
  return line;
}

int picEndsNext(const PicRegisters& pic) {
  for (int line = 0; line < 8; ++line) {
    if (pic.isr & (1u << line)) return line;
  }
  return -1;
}

void Pic8259::acknowledge(int line) {
  const uint8_t bit = static_cast<uint8_t>(1u << line);
  regs.irr = static_cast<uint8_t>(regs.irr & ~bit);
  regs.isr |= bit;
}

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
