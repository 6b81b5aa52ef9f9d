#pragma once
// The 8259 programmable interrupt controller, as a PC's BIOS leaves it:
// fixed priority (line 0 highest), edge-triggered requests, and end of
// interrupt by the non-specific (20h) or specific (60h + line) command.
// The primary controller's line 2 carries the secondary's output, so that
// lines 8-15 rank between lines 1 and 3.
#include <bit>
#include <cstdint>

#include "platform/pc/port_device.h"

struct PicRegisters {
  uint8_t irr = 0;     // requests latched from rising edges
  uint8_t imr = 0xFF;  // mask: a set bit keeps its line from interrupting
  uint8_t isr = 0;     // lines in service, until their end of interrupt
};

// The line that one controller would raise now: the highest-priority
// unmasked request that outranks every line in service; -1 for none. Every
// delivery point asks, so this and the two below are bit arithmetic, kept
// inline.
inline int picSelect(const PicRegisters& pic) {
  // Line 0 ranks highest.
  const unsigned asking = pic.irr & ~static_cast<unsigned>(pic.imr) & 0xFFu;
  if (asking == 0) return -1;
  const int line = std::countr_zero(asking);
  // A line in service blocks itself and every line below it.
  const unsigned atOrAbove = (2u << line) - 1;
  return (pic.isr & atOrAbove) ? -1 : line;
}

// The IRQ (0-15) that the cascaded pair delivers next; -1 for none.
inline int picResolve(const PicRegisters& primary, const PicRegisters& secondary) {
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

// The line that a non-specific end of interrupt ends: the highest-priority
// line in service; -1 for none.
inline int picEndsNext(const PicRegisters& pic) {
  return pic.isr == 0 ? -1 : std::countr_zero(static_cast<unsigned>(pic.isr));
}

// Command port commands (OCW2 and OCW3) that the model understands.
enum PicCommand : uint8_t {
  picNonSpecificEoi = 0x20,
  picSpecificEoi = 0x60,  // plus the line
  picReadIrr = 0x0A,
  picReadIsr = 0x0B,
};

class Pic8259 final : public PortDevice {
 public:
  Pic8259(uint16_t commandPort, uint8_t vectorBase) : commandPort_(commandPort), vectorBase_(vectorBase) {}

  // Inline: every interrupt ends with an end of interrupt written here.
  uint8_t in(uint16_t port) override {
    if (port == commandPort_) return readIsr_ ? regs.isr : regs.irr;
    return regs.imr;
  }
  void out(uint16_t port, uint8_t value) override {
    if (port != commandPort_) {
      regs.imr = value;
      return;
    }
    if (value == picNonSpecificEoi) {
      if (int line = picEndsNext(regs); line >= 0) regs.isr = static_cast<uint8_t>(regs.isr & ~(1u << line));
    } else if (value == picReadIrr || value == picReadIsr) {
      readIsr_ = value == picReadIsr;
    } else if ((value & 0xF8) == picSpecificEoi) {
      regs.isr = static_cast<uint8_t>(regs.isr & ~(1u << (value & 7)));
    }
    // Initialisation words are not modelled: the BIOS has already set the
    // controllers up, and nothing in the door programs them again.
  }

  // A rising edge on one of the controller's lines (0-7).
  void request(int line) { regs.irr |= static_cast<uint8_t>(1u << line); }
  // The processor takes the interrupt: the request goes in service.
  void acknowledge(int line) {
    const uint8_t bit = static_cast<uint8_t>(1u << line);
    regs.irr = static_cast<uint8_t>(regs.irr & ~bit);
    regs.isr |= bit;
  }
  uint8_t vectorFor(int line) const { return static_cast<uint8_t>(vectorBase_ + line); }
  uint16_t commandPort() const { return commandPort_; }

  PicRegisters regs;

 private:
  uint16_t commandPort_;
  uint8_t vectorBase_;
  bool readIsr_ = false;
};

// One IRQ line of the bus: the wired-or of the interrupt outputs of the
// machine's cards on it, into one controller input, which latches a
// request on the rising edge. The chips drive it directly: every byte sent
// raises and lowers the line once.
struct IrqWire {
  uint8_t asserting = 0;  // bit i: the machine's chip i holds the line up
  Pic8259* pic = nullptr;
  int input = 0;
  void drive(uint8_t asserted) {
    const bool rising = asserted != 0 && asserting == 0;
    asserting = asserted;
    if (rising) pic->request(input);
  }
  // drive() for one chip's output: only a chip that raises its output on
  // a line nobody holds up makes an edge.
  void driveChip(uint8_t chipBit, bool level) {
    if (level) {
      if (asserting == 0) pic->request(input);
      asserting = static_cast<uint8_t>(asserting | chipBit);
    } else {
      asserting = static_cast<uint8_t>(asserting & ~chipBit);
    }
  }
};
