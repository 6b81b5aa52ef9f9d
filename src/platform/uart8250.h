#pragma once
// The 8250/16450 UART, register by register, with its line on the far side.
// Transmission takes one step of the machine: a byte written to the holding
// register reaches the line at the next tick, which then raises the
// transmitter interrupt again. Reception is paced the same way: the chip
// takes the line's next byte only when its receive buffer has been read,
// and only while DTR is up.
#include <cstdint>

#include "platform/line.h"
#include "platform/pc_hardware.h"
#include "platform/uart_registers.h"

// The conditions that can ask for an interrupt.
struct UartSources {
  bool lineStatus = false;        // an error or break bit in LSR
  bool receivedData = false;      // LSR data ready
  bool transmitterEmpty = false;  // holding register emptied since last identified
  bool modemStatus = false;       // a delta bit in MSR
};

// The interrupt identification register: the highest-priority source that
// is both pending and enabled in IER, or 01h (none). This is the one place
// where the chip decides what it reports.
uint8_t uartIdentify(const UartSources& sources, uint8_t ier);

class Uart8250 : public PortDevice {
 public:
  Uart8250(uint16_t base, uint8_t irq, Line* line);

  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  // One step of the chip against its line: the holding register's byte goes
  // out, the next received byte comes in when the buffer is free, and the
  // modem inputs are sampled. Returns whether a byte moved.
  bool pump();
  // Whether a port access needs to pump this chip: it has a byte to send,
  // or a line that is in use, or it could raise a modem-status interrupt.
  // Otherwise its line is one nobody has raised DTR on yet (an unused
  // port's): it takes no bytes, and the chip samples its modem inputs when
  // MSR or IIR is read and when the platform services the lines. A card
  // with no cable reads them as all low. Every port access steps the
  // machine, so this keeps the unused chips out of the busiest path.
  bool needsStep() const {
    if (thrFull_) return true;
    if (!line_) return msrState_ != 0;
    return line_->active() || ((mcr_ & uartMcrOut2) && (ier_ & uartIerModemStatus));
  }
  void setLine(Line* line);

  uint16_t base() const { return base_; }
  uint8_t irq() const { return irq_; }
  bool interruptOutput() const { return output_; }
  UartSources sources() const;

  // Register contents without the side effects of reading them.
  uint8_t ier() const { return ier_; }
  uint8_t lcr() const { return lcr_; }
  uint8_t mcr() const { return mcr_; }
  uint8_t lsr() const;
  uint8_t msr() const { return static_cast<uint8_t>(msrState_ | msrDelta_); }
  uint16_t divisor() const { return divisor_; }

  // A line error or break reported by the far side (LSR bits 1-4).
  void lineError(uint8_t lsrBits);

 private:
  // sources() as IER bits, straight from the registers (every access asks).
  uint8_t pendingBits() const;
  void sampleModemInputs(bool asDelta);
  // Returns whether it found a change.
  bool sampleIfSkipped();
  void applyFraming();
  void updateOutput();

  uint16_t base_;
  uint8_t irq_;
  Line* line_;
  uint8_t rbr_ = 0;
  uint8_t thr_ = 0;
  bool thrFull_ = false;
  bool threPending_ = false;
  uint8_t ier_ = 0;
  uint8_t lcr_ = 0;
  uint8_t mcr_ = 0;
  uint8_t lsrBits_ = 0;  // data ready and the error bits; THRE is derived
  uint8_t msrState_ = 0;
  uint8_t msrDelta_ = 0;
  uint8_t scratch_ = 0;
  uint16_t divisor_ = 0;
  uint16_t appliedDivisor_ = 0;
  uint8_t appliedLineControl_ = 0;
  bool output_ = false;
};
