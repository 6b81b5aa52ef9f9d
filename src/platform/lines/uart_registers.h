#pragma once
// Register offsets and bits of the 8250/16450 UART, as the chip's data
// sheet names them. The UART model and the door's driver both use them.
#include <cstdint>

// Offsets from the chip's base address.
enum UartRegister : uint16_t {
  uartRegData = 0,  // receive buffer (read), transmit holding (write); divisor low with DLAB
  uartRegIer = 1,   // interrupt enable; divisor high with DLAB
  uartRegIir = 2,   // interrupt identification (read)
  uartRegLcr = 3,
  uartRegMcr = 4,
  uartRegLsr = 5,
  uartRegMsr = 6,
  uartRegScratch = 7,
};
constexpr uint16_t uartRegisterCount = 8;

enum UartIerBits : uint8_t {
  uartIerReceivedData = 0x01,
  uartIerTransmitterEmpty = 0x02,
  uartIerLineStatus = 0x04,
  uartIerModemStatus = 0x08,
};

// Interrupt identification values (bits 3-0). Bits 7-6 are set by a 16550
// whose FIFO is on; bits 5-4 by chips with larger FIFOs.
enum UartIirValues : uint8_t {
  uartIirModemStatus = 0x00,
  uartIirNoInterrupt = 0x01,
  uartIirTransmitterEmpty = 0x02,
  uartIirReceivedData = 0x04,
  uartIirLineStatus = 0x06,
  uartIirCharacterTimeout = 0x0C,
  uartIirIdentificationMask = 0x0F,
};

enum UartLcrBits : uint8_t {
  uartLcrWordLengthMask = 0x03,
  uartLcrTwoStopBits = 0x04,
  uartLcrParityEnable = 0x08,
  uartLcrEvenParity = 0x10,
  uartLcrStickParity = 0x20,
  uartLcrBreak = 0x40,
  uartLcrDlab = 0x80,
};

enum UartMcrBits : uint8_t {
  uartMcrDtr = 0x01,
  uartMcrRts = 0x02,
  uartMcrOut1 = 0x04,
  uartMcrOut2 = 0x08,  // gates the chip's interrupt output onto the bus
  uartMcrLoop = 0x10,
};

enum UartLsrBits : uint8_t {
  uartLsrDataReady = 0x01,
  uartLsrOverrun = 0x02,
  uartLsrParityError = 0x04,
  uartLsrFramingError = 0x08,
  uartLsrBreak = 0x10,
  uartLsrErrorMask = 0x1E,
  uartLsrThrEmpty = 0x20,
  uartLsrTransmitterEmpty = 0x40,
};

enum UartMsrBits : uint8_t {
  uartMsrDeltaCts = 0x01,
  uartMsrDeltaDsr = 0x02,
  uartMsrTrailingRi = 0x04,
  uartMsrDeltaDcd = 0x08,
  uartMsrDeltaMask = 0x0F,
  uartMsrCts = 0x10,
  uartMsrDsr = 0x20,
  uartMsrRi = 0x40,
  uartMsrDcd = 0x80,
};

// The UART's clock divided by 16: the rate that divisor 1 gives.
constexpr uint32_t uartClockRate = 115200;
