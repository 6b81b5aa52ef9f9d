#include "platform/pic8259.h"

#include <bit>

int picSelect(const PicRegisters& pic) {
  // The highest-priority request that is not masked (line 0 first); every
  // delivery point asks, so this is bit arithmetic rather than a scan.
  const unsigned asking = pic.irr & ~static_cast<unsigned>(pic.imr) & 0xFFu;
  if (asking == 0) return -1;
  const int line = std::countr_zero(asking);
  // A line in service blocks itself and every line below it.
  const unsigned atOrAbove = (2u << line) - 1;
  return (pic.isr & atOrAbove) ? -1 : line;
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
  // Line 0 ranks highest.
  return pic.isr == 0 ? -1 : std::countr_zero(static_cast<unsigned>(pic.isr));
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
