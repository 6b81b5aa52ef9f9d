#pragma once
// How fast a UART takes characters off its line. A real chip receives at
// most one character per character time of its programmed rate; the
// machine's lines read ahead from sockets and pipes that deliver a paste all
// at once, so without a pace the chip would hand the driver characters far
// faster than any line could carry them, and the driver's ring would
// overflow behind a door that keeps up with every real line.
//
// The pace is an allowance of characters: it fills at one character per
// character time, up to a FIFO's worth. After a pause a burst of that many
// goes through at once (a typed key is never held back); a longer run
// arrives at one character per character time.
#include <cstdint>

#include "platform/uart_registers.h"

class UartReceivePace {
 public:
  // The characters that may arrive back to back after a pause.
  static constexpr uint64_t burst = 16;

  // Nanoseconds per character; 0 receives without a pace.
  void setCharacterTime(uint64_t ns) {
    characterNs_ = ns;
    if (allowanceNs_ > limit()) allowanceNs_ = limit();
  }
  uint64_t characterTime() const { return characterNs_; }
  bool paced() const { return characterNs_ != 0; }

  // Whether a character may come in at nowNs; if so it uses up its share
  // of the allowance.
  bool take(uint64_t nowNs) {
    if (!paced()) return true;
    fill(nowNs);
    if (allowanceNs_ < characterNs_) return false;
    allowanceNs_ -= characterNs_;
    return true;
  }
  // Nanoseconds from nowNs until take() allows a character (0: now).
  uint64_t untilNext(uint64_t nowNs) const {
    if (!paced() || !started_) return 0;
    const uint64_t allowance = allowanceAt(nowNs);
    return allowance >= characterNs_ ? 0 : characterNs_ - allowance;
  }

 private:
  uint64_t limit() const { return burst * characterNs_; }
  uint64_t allowanceAt(uint64_t nowNs) const {
    // The first character of a run finds the allowance full.
    if (!started_) return limit();
    const uint64_t grown = allowanceNs_ + (nowNs > lastNs_ ? nowNs - lastNs_ : 0);
    return grown < limit() ? grown : limit();
  }
  void fill(uint64_t nowNs) {
    allowanceNs_ = allowanceAt(nowNs);
    lastNs_ = nowNs > lastNs_ || !started_ ? nowNs : lastNs_;
    started_ = true;
  }

  uint64_t characterNs_ = 0;
  uint64_t allowanceNs_ = 0;
  uint64_t lastNs_ = 0;
  bool started_ = false;
};

// The time of one character at the rate that the divisor gives (at least
// floorRate bit/s), framed as the line control bits say: a start bit, the
// data bits, the parity bit and the stop bits. 0 (no pace) when neither
// gives a rate.
uint64_t uartCharacterTimeNs(uint16_t divisor, uint8_t lineControl, uint32_t floorRate);

// The time the machine's chips pace their reception by, in nanoseconds
// from an arbitrary start: the host's monotonic clock, unless a test
// installed its own source (nullptr puts the host's back).
uint64_t platformSerialTimeNs();
void platformSetSerialTimeSource(uint64_t (*source)());
