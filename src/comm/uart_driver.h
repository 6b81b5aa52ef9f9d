#pragma once
// The built-in interrupt-driven driver for COM1 to COM4: it programs each
// port's UART (without its FIFO), installs its interrupt routine on the
// port's IRQ line behind the two 8259 controllers, and keeps one receive
// ring and one transmit ring per open port. At close it hands the port back
// with IER and the interrupt vector as it found them, and DTR and RTS still
// raised, so that the BBS keeps its caller.
#include <array>
#include <cstdint>
#include <memory>

#include "comm/port_wait.h"
#include "platform/pc/pc_hardware.h"
#include "platform/lines/uart_registers.h"

constexpr uint8_t uartPortCount = 4;

constexpr std::array<uint16_t, uartPortCount> defaultUartBase = {0x03F8, 0x02F8, 0x03E8, 0x02E8};
constexpr std::array<uint8_t, uartPortCount> defaultUartIrq = {4, 3, 4, 3};

// The active port table, index 0 for COM1; the port layer fills it before
// any port is opened.
extern std::array<uint16_t, uartPortCount> uartBase;
extern std::array<uint8_t, uartPortCount> uartIrq;

// portStatus bits.
enum UartStatusBits : uint8_t {
  uartStatusInEmpty = 0x01,
  uartStatusInFull = 0x02,
  uartStatusOutEmpty = 0x04,
  uartStatusOutFull = 0x08,
  uartStatusInOverflow = 0x10,  // a received character was dropped: ring full
};

// Ring rule, for both rings: a store first advances the head, then writes
// at it; a take first advances the tail, then reads at it. Head equal to
// tail is empty or full, and the status bits tell which.
struct UartPortState {
  bool portIsOpen = false;
  std::unique_ptr<uint8_t[]> inRing;
  std::unique_ptr<uint8_t[]> outRing;
  uint16_t inSize = 0;
  uint16_t outSize = 0;
  uint16_t inHead = 0;
  uint16_t inTail = 0;
  uint16_t outHead = 0;
  uint16_t outTail = 0;
  uint8_t portStatus = uartStatusInEmpty | uartStatusOutEmpty;
};

// Index 0 for COM1.
extern std::array<UartPortState, uartPortCount> uartPorts;
extern std::array<InterruptVector, 16> savedVector;
extern uint8_t savedIer;
extern bool irqOnSecondary;
extern bool secondaryEoi;

// Conditions the interrupt routine services in one interrupt at most. A
// working chip clears each condition as it is serviced and needs only a
// few; the bound keeps a chip that never clears one (or a device that is
// not a UART) from holding the processor for ever.
constexpr int uartIsrPassLimit = 256;

// The drain gives up when nothing has left the transmit ring for this long.
constexpr uint32_t uartDrainStallMs = 3000;
// ... and when its holding register has stayed empty for this long while
// the ring holds bytes: nothing feeds it.
constexpr uint32_t uartDrainUnfedMs = 250;

// Initialisation at program start: every port closed, rings empty.
void uartInit();

bool uartOpen(uint8_t port, uint16_t inSize, uint16_t outSize);
void uartSetLine(uint8_t port, int32_t rate, uint8_t dataBits, char parity, uint8_t stopBits);
void uartResetRings(uint8_t port, char direction);
// Inline: the port layer queues every byte it sends here.
[[gnu::always_inline]] inline void uartWriteChar(uint8_t port, uint8_t ch);
uint8_t uartReadChar(uint8_t port);
inline bool uartInputWaiting(uint8_t port);
void uartDrainOutput(uint8_t port);
// The three register queries, and the ring query, are inline: the port
// layer asks them for every byte it sends and every pass of a key wait.
inline bool uartCarrier(uint8_t port);
inline bool uartClearToSend(uint8_t port);
inline bool uartTransmitterBusy(uint8_t port);
void uartClose(uint8_t port);
void uartCloseAll();

// The interrupt service routine, installed on the IRQ line's vector.
void uartInterrupt();

// The divisor and line control value that uartSetLine programs.
uint16_t uartDivisorFor(int32_t rate);
uint8_t uartLineControlFor(uint8_t dataBits, char parity, uint8_t stopBits);

inline bool uartValidPort(uint8_t port) { return port >= 1 && port <= uartPortCount; }

// Register r of the port's UART, read and written by its offset from the
// port's base (the same access as at the base plus r).
[[gnu::always_inline]] inline uint8_t uartIn(uint8_t port, UartRegister r) {
  return platformPortInAt(uartBase[port - 1], r);
}
[[gnu::always_inline]] inline void uartOut(uint8_t port, UartRegister r, uint8_t value) {
  platformPortOutAt(uartBase[port - 1], r, value);
}

inline bool uartInputWaiting(uint8_t port) {
  return uartValidPort(port) && uartPorts[port - 1].portIsOpen && !(uartPorts[port - 1].portStatus & uartStatusInEmpty);
}

inline bool uartCarrier(uint8_t port) {
  if (!uartValidPort(port)) return false;
  return (uartIn(port, uartRegMsr) & uartMsrDcd) != 0;
}

inline bool uartClearToSend(uint8_t port) {
  if (!uartValidPort(port)) return true;
  return (uartIn(port, uartRegMsr) & uartMsrCts) != 0;
}

inline bool uartTransmitterBusy(uint8_t port) {
  if (!uartValidPort(port)) return false;
  return (uartIn(port, uartRegLsr) & uartLsrThrEmpty) == 0;
}

// The ring's next place after index.
inline uint16_t uartRingAdvance(uint16_t index, uint16_t size) {
  ++index;
  return index == size ? 0 : index;
}

inline void uartWriteChar(uint8_t port, uint8_t ch) {
  // A closed port has no ring to write into.
  if (!uartValidPort(port) || !uartPorts[port - 1].portIsOpen) return;
  UartPortState& p = uartPorts[port - 1];
  // The interrupt routine empties the ring meanwhile; if it never comes (a
  // line that takes nothing, an interrupt the machine does not deliver),
  // the wait's hook still sees the door's other reasons to end.
  while (p.portStatus & uartStatusOutFull) comWaitPass();
  comWaitProgress();
  platformDisableInterrupts();
  p.outHead = uartRingAdvance(p.outHead, p.outSize);
  p.outRing[p.outHead] = ch;
  if (p.outHead == p.outTail) p.portStatus |= uartStatusOutFull;
  p.portStatus &= ~uartStatusOutEmpty;
  uartOut(port, uartRegIer, uartIn(port, uartRegIer) | uartIerTransmitterEmpty);
  platformEnableInterrupts();
}
