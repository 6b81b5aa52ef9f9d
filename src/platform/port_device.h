#pragma once
// What the chips of the port bus have in common with a test's own device,
// and how a chip tells the machine that its interrupt output changed.
#include <cstdint>

// A device on the port bus (the interrupt controllers, the UARTs, or a
// test's own). Ports are passed as full addresses.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;
};

// Called by the chips when their interrupt output changes (to level; chip
// is the chip's place, COM1 = 0, or -1 for a chip outside the machine), and
// when a chip leaves a line: the line is the wired-or of the outputs of the
// machine's chips on it.
void platformIrqOutputChanged(uint8_t irq, int chip, bool level);
void platformIrqLineChanged(uint8_t irq);
