#include "comm/uart_driver.h"

#include <bit>
#include <cmath>
#include <new>

#include "comm/port_wait.h"
#include "platform/host/clock.h"
#include "platform/lines/line.h"
#include "platform/setup/line_config.h"
#include "platform/host/program_end.h"
#include "platform/lines/uart_registers.h"

std::array<uint16_t, uartPortCount> uartBase{};
std::array<uint8_t, uartPortCount> uartIrq{};
std::array<UartPortState, uartPortCount> uartPorts;
std::array<InterruptVector, 16> savedVector{};
uint8_t savedIer = 0;
bool irqOnSecondary = false;
bool secondaryEoi = false;

namespace {
constexpr uint16_t picPrimaryCommand = 0x20;
constexpr uint16_t picPrimaryMask = 0x21;
constexpr uint16_t picSecondaryCommand = 0xA0;
constexpr uint16_t picSecondaryMask = 0xA1;
constexpr uint8_t picEndOfInterrupt = 0x20;
constexpr uint8_t picCascadeBit = 0x04;
// Received data, line status and modem status; the transmitter interrupt
// stays off until there is something to send.
constexpr uint8_t openIer = uartIerReceivedData | uartIerLineStatus | uartIerModemStatus;
constexpr uint8_t openMcr = uartMcrDtr | uartMcrRts | uartMcrOut2;
constexpr uint8_t heapOverflowError = 203;

constexpr int32_t slowestRate = 300;
constexpr int32_t fastestRate = 115200;

struct LetterBits {
  char letter;
  uint8_t bits;
};
constexpr LetterBits parityBits[] = {{'N', 0x00}, {'E', 0x18}, {'O', 0x08}, {'M', 0x28}, {'S', 0x38}};
constexpr uint8_t dataBitsBits[] = {0, 1, 2, 3};  // for 5, 6, 7, 8 data bits

bool validPort(uint8_t port) { return uartValidPort(port); }

// The open ports as bits (COM1 = bit 0), beside each port's portIsOpen:
// the interrupt routine looks at these ports only, twice a byte sent.
uint8_t openPorts = 0;

UartPortState& state(uint8_t port) { return uartPorts[port - 1]; }

uint8_t intVectorFor(uint8_t irq, bool secondary) {
  return secondary ? static_cast<uint8_t>(0x70 + irq - 8) : static_cast<uint8_t>(0x08 + irq);
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void discard(uint8_t value) { (void)value; }

std::unique_ptr<uint8_t[]> takeRing(uint16_t size) {
  std::unique_ptr<uint8_t[]> ring(new (std::nothrow) uint8_t[size]);
  if (!ring) platformRunError(heapOverflowError, "");
  return ring;
}

// Each read clears one kind of pending interrupt: the modem status, the line
// status, a received byte, and (reading the identification) a transmitter
// that reported its holding register empty. What the reads return is old
// news and is dropped.
void clearPendingConditions(uint8_t port) {
  discard(uartIn(port, uartRegMsr));
  discard(uartIn(port, uartRegLsr));
  discard(uartIn(port, uartRegData));
  discard(uartIn(port, uartRegIir));
}

// Turns the transmitter interrupt off and back to what it was, so that the
// chip raises it anew when its holding register is empty.
// The services take the port's base as the routine read it: a base held in
// a local stays put, where the table would be read again after every store
// the chip makes.
void toggleTransmitterInterrupt(uint16_t base) {
  const uint8_t ier = platformPortInAt(base, uartRegIer);
  platformPortOutAt(base, uartRegIer, ier & ~uartIerTransmitterEmpty);
  platformPortOutAt(base, uartRegIer, ier);
}

[[gnu::always_inline]] inline void serviceModemStatus(uint8_t port, uint16_t base) {
  UartPortState& p = state(port);
  discard(platformPortInAt(base, uartRegMsr));
  const uint8_t ier = platformPortInAt(base, uartRegIer);
  if (p.portStatus & uartStatusOutEmpty) {
    platformPortOutAt(base, uartRegIer, ier & ~uartIerTransmitterEmpty);
  } else {
    platformPortOutAt(base, uartRegIer, ier | uartIerTransmitterEmpty);
  }
}

void serviceReceivedData(uint8_t port, uint16_t base) {
  UartPortState& p = state(port);
  const uint8_t ch = platformPortInAt(base, uartRegData);
  if (p.portStatus & uartStatusInFull) {
    p.portStatus |= uartStatusInOverflow;
  } else {
    p.inHead = uartRingAdvance(p.inHead, p.inSize);
    p.inRing[p.inHead] = ch;
    p.portStatus &= ~uartStatusInEmpty;
    if (p.inHead == p.inTail) p.portStatus |= uartStatusInFull;
  }
  toggleTransmitterInterrupt(base);
}

void serviceTransmitter(uint8_t port, uint16_t base) {
  UartPortState& p = state(port);
  if (!(p.portStatus & uartStatusOutEmpty)) {
    p.outTail = uartRingAdvance(p.outTail, p.outSize);
    platformPortOutAt(base, uartRegData, p.outRing[p.outTail]);
    if (p.outTail == p.outHead) p.portStatus |= uartStatusOutEmpty;
  }
  p.portStatus &= ~uartStatusOutFull;
  serviceModemStatus(port, base);
}

void service(uint8_t port, uint16_t base, uint8_t identification) {
  switch (identification) {
    case uartIirLineStatus:
      discard(platformPortInAt(base, uartRegLsr));
      toggleTransmitterInterrupt(base);
      break;
    case uartIirReceivedData:
    // A 16550 left with its FIFO on reports a character timeout for data
    // that sat in the FIFO; reading the receive buffer is what clears it.
    case uartIirCharacterTimeout:
      serviceReceivedData(port, base);
      break;
    case uartIirTransmitterEmpty: serviceTransmitter(port, base); break;
    case uartIirModemStatus: serviceModemStatus(port, base); break;
    default: break;
  }
}
}  // namespace

uint16_t uartDivisorFor(int32_t rate) {
  if (rate < slowestRate) rate = slowestRate;
  if (rate > fastestRate) rate = fastestRate;
  // 2304 / (rate / 50) is 115200 / rate; halves round up.
  const double exact = 2304.0 / (static_cast<double>(rate) / 50.0);
  return static_cast<uint16_t>(std::floor(exact + 0.5));
}

uint8_t uartLineControlFor(uint8_t dataBits, char parity, uint8_t stopBits) {
  uint8_t value = (dataBits >= 5 && dataBits <= 8) ? dataBitsBits[dataBits - 5] : dataBitsBits[3];
  if (stopBits == 2) value |= uartLcrTwoStopBits;
  const char letter = upper(parity);
  for (const LetterBits& p : parityBits) {
    if (p.letter == letter) value |= p.bits;
  }
  return value;
}

void uartInit() {
  for (UartPortState& p : uartPorts) p = UartPortState{};
  openPorts = 0;
  uartBase.fill(0);
  uartIrq.fill(0);
  savedVector.fill(nullptr);
  savedIer = 0;
  irqOnSecondary = false;
  secondaryEoi = false;
}

bool uartOpen(uint8_t port, uint16_t inSize, uint16_t outSize) {
  // Refused before the flags are touched: a refused open must not stop the
  // routine of a port already open on line 8-15 from acknowledging the
  // secondary controller. An IRQ line outside 0-15 or an empty ring has no
  // meaning and is refused as well.
  if (!validPort(port) || state(port).portIsOpen) return false;
  if (uartIrq[port - 1] > 15 || inSize == 0 || outSize == 0) return false;
  platformDisableInterrupts();
  irqOnSecondary = false;
  secondaryEoi = false;
  UartPortState& p = state(port);
  savedIer = uartIn(port, uartRegIer);
  uartOut(port, uartRegIer, openIer);
  clearPendingConditions(port);

  const uint8_t n = uartIrq[port - 1];
  if (n > 7) irqOnSecondary = true;
  const uint8_t vector = intVectorFor(n, n > 7);
  savedVector[n] = platformGetIntVec(vector);
  platformSetIntVec(vector, uartInterrupt);
  if (n <= 7) {
    const uint8_t mask = platformPortIn(picPrimaryMask);
    platformPortOut(picPrimaryMask, mask & ~(1u << n));
  } else {
    secondaryEoi = true;
    const uint8_t primary = platformPortIn(picPrimaryMask);
    platformPortOut(picPrimaryMask, primary & ~picCascadeBit);
    const uint8_t secondary = platformPortIn(picSecondaryMask);
    platformPortOut(picSecondaryMask, secondary & ~(1u << (n - 8)));
  }
  uartOut(port, uartRegMcr, openMcr);

  p.inSize = inSize;
  p.outSize = outSize;
  p.inRing = takeRing(inSize);
  p.outRing = takeRing(outSize);
  p.portIsOpen = true;
  openPorts = static_cast<uint8_t>(openPorts | (1u << (port - 1)));
  platformEnableInterrupts();
  return true;
}

void uartSetLine(uint8_t port, int32_t rate, uint8_t dataBits, char parity, uint8_t stopBits) {
  if (!validPort(port) || !state(port).portIsOpen) return;
  platformDisableInterrupts();
  const uint16_t divisor = uartDivisorFor(rate);
  const uint8_t lineControl = uartLineControlFor(dataBits, parity, stopBits);
  discard(uartIn(port, uartRegLsr));
  discard(uartIn(port, uartRegData));
  uartOut(port, uartRegLcr, lineControl);
  uartOut(port, uartRegLcr, uartIn(port, uartRegLcr) | uartLcrDlab);
  uartOut(port, uartRegData, static_cast<uint8_t>(divisor & 0xFF));
  uartOut(port, uartRegIer, static_cast<uint8_t>(divisor >> 8));
  uartOut(port, uartRegLcr, uartIn(port, uartRegLcr) & ~uartLcrDlab);
  clearPendingConditions(port);
  uartOut(port, uartRegMcr, openMcr);
  uartResetRings(port, 'B');
  // Anything that came in while the port was being set up has been
  // dropped; acknowledge what the controllers may still hold for it.
  platformPortOut(picPrimaryCommand, picEndOfInterrupt);
  if (irqOnSecondary) platformPortOut(picSecondaryCommand, picEndOfInterrupt);
  platformEnableInterrupts();
}

void uartResetRings(uint8_t port, char direction) {
  if (!validPort(port) || !state(port).portIsOpen) return;
  const char d = upper(direction);
  if (d != 'I' && d != 'O' && d != 'B') return;
  // Callers inside a section with interrupts off stay inside it.
  const bool wasEnabled = platformInterruptsEnabled();
  platformDisableInterrupts();
  UartPortState& p = state(port);
  if (d == 'I' || d == 'B') {
    p.inHead = 0;
    p.inTail = 0;
    p.portStatus &= ~(uartStatusInFull | uartStatusInOverflow);
    p.portStatus |= uartStatusInEmpty;
    clearPendingConditions(port);
  }
  if (d == 'O' || d == 'B') {
    p.outHead = 0;
    p.outTail = 0;
    p.portStatus &= ~uartStatusOutFull;
    p.portStatus |= uartStatusOutEmpty;
    discard(uartIn(port, uartRegIir));
    discard(uartIn(port, uartRegMsr));
    discard(uartIn(port, uartRegLsr));
  }
  if (wasEnabled) platformEnableInterrupts();
}

uint8_t uartReadChar(uint8_t port) {
  if (!validPort(port) || !state(port).portIsOpen) return 0;
  platformDisableInterrupts();
  UartPortState& p = state(port);
  uint8_t ch = 0;
  if (!(p.portStatus & uartStatusInEmpty)) {
    p.inTail = uartRingAdvance(p.inTail, p.inSize);
    ch = p.inRing[p.inTail];
    p.portStatus &= ~(uartStatusInFull | uartStatusInOverflow);
    if (p.inTail == p.inHead) p.portStatus |= uartStatusInEmpty;
  }
  platformEnableInterrupts();
  return ch;
}

void uartDrainOutput(uint8_t port) {
  if (!validPort(port) || !state(port).portIsOpen) return;
  const UartPortState& p = state(port);
  // Bounded, unlike the drain of old: it ends with the carrier, and when
  // nothing has left the ring for as long as a line may stall (a UART that
  // never interrupts, a caller who stopped reading); a slow line that keeps
  // taking bytes is waited for to the end.
  // A holding register that stays empty while the ring holds bytes is one
  // that the interrupt routine is not feeding: no UART answers there, or
  // its interrupt never arrives. That is not waited for long.
  uint16_t lastTail = p.outTail;
  uint64_t lastMove = platformHostMs();
  uint64_t unfedSince = 0;
  for (;;) {
    if ((p.portStatus & uartStatusOutEmpty) && !(uartIn(port, uartRegIer) & uartIerTransmitterEmpty)) {
      return;
    }
    if (!uartCarrier(port) || platformCallerGone(port)) return;
    const uint64_t now = platformHostMs();
    const bool unfed = !(p.portStatus & uartStatusOutEmpty) && !uartTransmitterBusy(port);
    unfedSince = unfed ? (unfedSince ? unfedSince : now) : 0;
    if (p.outTail != lastTail) {
      lastTail = p.outTail;
      lastMove = now;
    } else if (now - lastMove >= uartDrainStallMs || platformLineStalledMs(port) >= uartDrainStallMs ||
               (unfedSince && now - unfedSince >= uartDrainUnfedMs)) {
      return;
    }
    comWaitPass(false);
  }
}

void uartClose(uint8_t port) {
  if (!validPort(port) || !state(port).portIsOpen) return;
  platformDisableInterrupts();
  UartPortState& p = state(port);
  uartOut(port, uartRegIer, savedIer);
  p.portIsOpen = false;
  openPorts = static_cast<uint8_t>(openPorts & ~(1u << (port - 1)));
  const uint8_t n = uartIrq[port - 1];
  bool shared = false;
  for (uint8_t other = 1; other <= uartPortCount; ++other) {
    shared = shared || (state(other).portIsOpen && uartIrq[other - 1] == n);
  }
  // The vector follows from the line itself, so that it is right whichever
  // port was opened last.
  if (!shared) platformSetIntVec(intVectorFor(n, n > 7), savedVector[n]);
  clearPendingConditions(port);
  p.inRing.reset();
  p.outRing.reset();
  platformEnableInterrupts();
}

void uartCloseAll() {
  for (uint8_t port = 1; port <= uartPortCount; ++port) {
    if (state(port).portIsOpen) uartClose(port);
  }
}

void uartInterrupt() {
  // Runs with interrupts disabled from entry to return; the processor
  // state it uses is saved and restored by the interrupt entry itself.
  for (int pass = 0; pass < uartIsrPassLimit; ++pass) {
    uint8_t pending = 0;
    uint16_t pendingBase = 0;
    uint8_t identification = 0;
    for (unsigned open = openPorts; open != 0 && !pending; open &= open - 1) {
      const unsigned index = static_cast<unsigned>(std::countr_zero(open));
      const uint8_t port = static_cast<uint8_t>(index + 1);
      const uint16_t base = uartBase[index];
      // Bits 7-4 are FIFO flags of later chips, not part of the condition.
      const uint8_t iir = platformPortInAt(base, uartRegIir) & uartIirIdentificationMask;
      if (!(iir & uartIirNoInterrupt)) {
        pending = port;
        pendingBase = base;
        identification = iir;
      }
    }
    if (!pending) break;
    service(pending, pendingBase, identification);
  }
  platformPortOut(picPrimaryCommand, picEndOfInterrupt);
  if (secondaryEoi) platformPortOut(picSecondaryCommand, picEndOfInterrupt);
}
