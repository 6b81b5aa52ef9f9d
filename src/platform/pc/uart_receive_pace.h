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

#include "platform/lines/uart_registers.h"

class UartReceivePace {
 public:
  // The characters that may arrive back to back after a pause.
  static constexpr uint64_t burst = 16;
  // How long a flood's characters may gather before they are let in: each
  // is then taken at most 4 ms after it is due, the wake-up included.
  static constexpr uint64_t gatherNs = 3'500'000;

  // Nanoseconds per character; 0 receives without a pace.
  void setCharacterTime(uint64_t ns) {
    characterNs_ = ns;
    if (allowanceNs_ > limit()) allowanceNs_ = limit();
  }
  uint64_t characterTime() const { return characterNs_; }
  bool paced() const { return characterNs_ != 0; }

  // While a flood gathers (the program sleeps while it arrives), what came
  // in the meantime is let in as the line would have carried it: the
  // allowance may grow by the gathering time beyond a burst, so that a
  // sleep a little longer than a burst's time loses none of the line's
  // rate. Back to a burst when it ends.
  void setGathering(bool on) {
    gathering_ = on;
    if (allowanceNs_ > limit()) allowanceNs_ = limit();
  }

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
  // Whether at nowNs characters come back to back: more than three have
  // come within the last few character times (a lone key, even an arrow
  // key's three bytes, leaves more of the allowance).
  bool flooded(uint64_t nowNs) const {
    return paced() && started_ && allowanceAt(nowNs) + 3 * characterNs_ < limit();
  }
  // Nanoseconds from nowNs until characters held back have gathered: the
  // next one is due and up to mostNs more have passed, but never so long
  // that the allowance would fill and the line's rate be lost. A waiting
  // program that sleeps this long takes a flood's characters several at a
  // time, each at most mostNs after it was due, instead of waking for every
  // one.
  uint64_t untilGathered(uint64_t nowNs, uint64_t mostNs) const {
    if (!paced()) return 0;
    const uint64_t room = limit() - characterNs_;
    return untilNext(nowNs) + (mostNs < room ? mostNs : room);
  }

 private:
  uint64_t limit() const { return burst * characterNs_ + (gathering_ ? gatherNs : 0); }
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
  bool gathering_ = false;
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
