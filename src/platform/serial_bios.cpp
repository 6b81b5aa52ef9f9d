#include "platform/serial_bios.h"

#include <chrono>

#include "platform/line.h"
#include "platform/pc_hardware.h"
#include "platform/uart8250.h"
#include "platform/uart_registers.h"

namespace {
enum SerialBiosFunction : uint8_t {
  biosInitialise = 0x00,
  biosSend = 0x01,
  biosReceive = 0x02,
  biosStatus = 0x03,
};

// The divisors of the eight rates of the initialisation byte's bits 7-5:
// 110, 150, 300, 600, 1200, 2400, 4800 and 9600 bit/s.
constexpr uint16_t rateDivisors[8] = {1047, 768, 384, 192, 96, 48, 24, 12};
constexpr uint8_t timedOut = 0x80;
// Bits 4-0 of the initialisation byte are laid out as the line control
// register's.
constexpr uint8_t framingBits = 0x1F;

uint16_t reg(uint16_t base, UartRegister r) { return static_cast<uint16_t>(base + r); }

uint16_t status(uint16_t base) {
  const uint8_t lsr = platformPortIn(reg(base, uartRegLsr));
  const uint8_t msr = platformPortIn(reg(base, uartRegMsr));
  return static_cast<uint16_t>((lsr << 8) | msr);
}

// Polls until the register shows all the bits, or the time-out passes (a
// hang-up signal ends the wait at once). A real clock even under a test
// clock: this bounds a wait on the host.
bool waitFor(uint16_t port, uint8_t bits) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(serialBiosTimeoutMs);
  for (;;) {
    if ((platformPortIn(port) & bits) == bits) return true;
    if (platformHangupSignalled() || std::chrono::steady_clock::now() >= end) return false;
    platformServiceHardware();
  }
}

// The BBS had the port in use with DTR and RTS raised when it started the
// door, and nothing since has lowered them; the machine starts with them
// down, so every call first puts them where the BBS left them (the first
// one also puts the line behind the port into use). That covers the send
// and receive services' own raising of DTR; RTS is not lowered for a
// receive, so as not to hold back the caller's modem between bytes.
void raiseModemControl(uint16_t base, uint8_t bits) {
  const uint8_t mcr = platformPortIn(reg(base, uartRegMcr));
  if ((mcr & bits) != bits) platformPortOut(reg(base, uartRegMcr), mcr | bits);
}

void initialise(uint16_t base, uint8_t parameters) {
  const uint16_t divisor = rateDivisors[parameters >> 5];
  platformPortOut(reg(base, uartRegLcr), uartLcrDlab);
  platformPortOut(reg(base, uartRegData), static_cast<uint8_t>(divisor & 0xFF));
  platformPortOut(reg(base, uartRegIer), static_cast<uint8_t>(divisor >> 8));
  platformPortOut(reg(base, uartRegLcr), parameters & framingBits);
  // The BIOS polls; the chip asks for no interrupts.
  platformPortOut(reg(base, uartRegIer), 0);
}

void send(uint16_t base, CpuRegisters& regs) {
  const bool ready = waitFor(reg(base, uartRegMsr), uartMsrDsr | uartMsrCts) &&
                     waitFor(reg(base, uartRegLsr), uartLsrThrEmpty);
  if (ready) platformPortOut(reg(base, uartRegData), regs.al());
  const uint8_t lsr = platformPortIn(reg(base, uartRegLsr));
  regs.setAh(ready ? lsr : static_cast<uint8_t>(lsr | timedOut));
}

void receive(uint16_t base, CpuRegisters& regs) {
  const bool ready = waitFor(reg(base, uartRegMsr), uartMsrDsr) && waitFor(reg(base, uartRegLsr), uartLsrDataReady);
  if (!ready) {
    regs.setAh(static_cast<uint8_t>((platformPortIn(reg(base, uartRegLsr)) & uartLsrErrorMask) | timedOut));
    return;
  }
  // The errors belong to the character: read them before it.
  const uint8_t errors = platformPortIn(reg(base, uartRegLsr)) & uartLsrErrorMask;
  regs.setAl(platformPortIn(reg(base, uartRegData)));
  regs.setAh(errors);
}
}  // namespace

void platformSerialBiosInterrupt(CpuRegisters& regs) {
  const uint8_t function = regs.ah();
  if (regs.dx > 3 || function > biosStatus) return;
  const Uart8250* chip = platformComUart(static_cast<uint8_t>(regs.dx + 1));
  if (!chip) return;
  const uint16_t base = chip->base();
  raiseModemControl(base, uartMcrDtr | uartMcrRts);
  switch (function) {
    case biosInitialise:
      initialise(base, regs.al());
      regs.ax = status(base);
      break;
    case biosSend: send(base, regs); break;
    case biosReceive: receive(base, regs); break;
    case biosStatus: regs.ax = status(base); break;
    default: break;
  }
}
