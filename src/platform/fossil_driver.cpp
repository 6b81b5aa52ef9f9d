#include "platform/fossil_driver.h"

#include <cstdlib>

#include "platform/idle.h"
#include "platform/line.h"
#include "platform/pc_hardware.h"
#include "platform/serial_bios.h"
#include "platform/uart_registers.h"

namespace {
constexpr uint8_t fossilInterruptNumber = 0x14;
constexpr uint16_t signature = 0x1954;
// Revision 5, highest function 1Bh, in BH and BL.
constexpr uint16_t revisionAndMaxFunction = 0x051B;
constexpr uint32_t waitSliceMs = 10;

// Bits 7-5 of the function 00h byte.
constexpr uint32_t rateForCode[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};

// Status word: AH line status, AL modem status (bit 3 is always set). The
// line reads ahead into memory, so the overrun bit is never set.
constexpr uint16_t statusInputAvailable = 0x0100;
constexpr uint16_t statusRoomForOutput = 0x2000;
constexpr uint16_t statusOutputEmpty = 0x4000;
constexpr uint16_t statusTimeout = 0x8000;
constexpr uint16_t statusAlwaysSet = 0x0008;

uint16_t status(const Line& line) {
  uint16_t s = statusAlwaysSet;
  if (line.inputReady()) s |= statusInputAvailable;
  if (line.outputRoom()) s |= statusRoomForOutput;
  if (line.outputEmpty()) s |= statusOutputEmpty;
  // The line's modem inputs are in the modem status register's places.
  s |= line.modemInputs();
  return s;
}

void setRate(Line& line, uint8_t code) {
  const uint32_t rate = rateForCode[code >> 5];
  // Bits 4-0 are laid out as in the UART's line control register.
  line.setFraming(static_cast<uint16_t>(uartClockRate / rate), code & 0x1F);
}
}  // namespace

void platformFossilInterrupt(CpuRegisters& regs) {
  // Ports the driver does not have leave the registers as they were.
  if (regs.dx > 3) return;
  Line* line = platformSerialLine(static_cast<uint8_t>(regs.dx + 1));
  if (!line) return;
  // The first call makes the port ready, whoever set the driver up.
  line->activate();
  switch (regs.ah()) {
    case 0x00:
      setRate(*line, regs.al());
      regs.ax = status(*line);
      break;
    case 0x01:  // transmit, waiting for room
      while (!line->outputRoom() && line->carrier()) platformIdle(waitSliceMs);
      line->send(regs.al());
      regs.ax = status(*line);
      break;
    case 0x02:  // receive, waiting for a character
      while (!line->inputReady() && line->carrier()) platformIdle(waitSliceMs);
      if (line->inputReady()) {
        regs.ax = line->takeInput();
      } else {
        regs.ax = statusTimeout;
      }
      break;
    case 0x03: regs.ax = status(*line); break;
    case 0x04:
      regs.ax = signature;
      regs.bx = revisionAndMaxFunction;
      line->setModemControl(true, true);
      break;
    case 0x05: break;  // de-initialise: DTR stays as it is
    case 0x06: line->setModemControl(regs.al() != 0, true); break;
    case 0x08: line->drain(); break;
    case 0x09: line->purgeOutput(); break;
    case 0x0A: line->purgeInput(); break;
    case 0x0B:  // transmit without waiting
      if (line->outputRoom()) {
        line->send(regs.al());
        regs.ax = 1;
      } else {
        regs.ax = 0;
      }
      break;
    case 0x0C: regs.ax = line->inputReady() ? line->peekInput() : 0xFFFF; break;
    default: break;
  }
}

std::string platformFossilInstall() {
  const char* setting = std::getenv("SCRAWLMARK_FOSSIL");
  const std::string value = setting ? setting : "";
  if (value == "absent") {
    // Interrupt 14h is then what every PC has: the BIOS's serial services.
    platformSetSoftwareInterrupt(fossilInterruptNumber, platformSerialBiosInterrupt);
    return "";
  }
  platformSetSoftwareInterrupt(fossilInterruptNumber, platformFossilInterrupt);
  if (value.empty() || value == "present") return "";
  return "SCRAWLMARK_FOSSIL: unknown setting \"" + value + "\" (use absent or present)";
}
