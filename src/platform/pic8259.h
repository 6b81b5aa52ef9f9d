#pragma once
// The 8259 programmable interrupt controller, as a PC's BIOS leaves it:
// fixed priority (line 0 highest), edge-triggered requests, and end of
// interrupt by the non-specific (20h) or specific (60h + line) command.
// The primary controller's line 2 carries the secondary's output, so that
// lines 8-15 rank between lines 1 and 3.
#include <cstdint>

#include "platform/pc_hardware.h"

struct PicRegisters {
  uint8_t irr = 0;     // requests latched from rising edges
  uint8_t imr = 0xFF;  // mask: a set bit keeps its line from interrupting
  uint8_t isr = 0;     // lines in service, until their end of interrupt
};

// The line that one controller would raise now: the highest-priority
// unmasked request that outranks every line in service; -1 for none.
int picSelect(const PicRegisters& pic);

// The IRQ (0-15) that the cascaded pair delivers next; -1 for none.
int picResolve(const PicRegisters& primary, const PicRegisters& secondary);

// The line that a non-specific end of interrupt ends: the highest-priority
// line in service; -1 for none.
int picEndsNext(const PicRegisters& pic);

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

  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  // A rising edge on one of the controller's lines (0-7).
  void request(int line) { regs.irr |= static_cast<uint8_t>(1u << line); }
  // The processor takes the interrupt: the request goes in service.
  void acknowledge(int line);
  uint8_t vectorFor(int line) const { return static_cast<uint8_t>(vectorBase_ + line); }
  uint16_t commandPort() const { return commandPort_; }

  PicRegisters regs;

 private:
  uint16_t commandPort_;
  uint8_t vectorBase_;
  bool readIsr_ = false;
};
