/*
 * Computes the time one serial character takes on the line, and supplies the clock for pacing
 * reception, which can be replaced through a function pointer.
 */
#include "platform/uart_receive_pace.h"

#include <chrono>

namespace {
uint64_t hostTimeNs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

uint64_t (*timeSource)() = hostTimeNs;
}  // namespace

uint64_t uartCharacterTimeNs(uint16_t divisor, uint8_t lineControl, uint32_t floorRate) {
  uint32_t rate = divisor != 0 ? uartClockRate / divisor : 0;
  // The floor also applies when a divisor of 0 gave no rate; only if both are 0 is the division
  // below skipped.
  if (rate < floorRate) rate = floorRate;
  if (rate == 0) return 0;
  // Counted in half bits: five data bits with "two" stop bits send one and
  // a half.
  const uint64_t dataBits = 5 + (lineControl & uartLcrWordLengthMask);
  const uint64_t parityBits = (lineControl & uartLcrParityEnable) ? 1 : 0;
  uint64_t stopHalves = 2;
  if (lineControl & uartLcrTwoStopBits) stopHalves = dataBits == 5 ? 3 : 4;
  // Eight data bits, no parity and one stop bit give 2 * (1 + 8) + 2 = 20 half bits; at 9600 bit/s
  // that is 1041666 ns, rounded down.
  const uint64_t halves = 2 * (1 + dataBits + parityBits) + stopHalves;
  return halves * 1'000'000'000ull / (2ull * rate);
}

uint64_t platformSerialTimeNs() { return timeSource(); }

void platformSetSerialTimeSource(uint64_t (*source)()) { timeSource = source ? source : hostTimeNs; }
