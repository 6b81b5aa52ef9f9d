#include "platform/bios/serial_bios.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/memory_line.h"
#include "platform/pc/pc_hardware.h"
#include "platform/pc/uart8250.h"

namespace {
class SerialBios : public ::testing::Test {
 protected:
  void SetUp() override {
    platformResetPcHardware();
    platformSetSerialLine(1, &line);
  }
  void TearDown() override {
    platformSetSerialLine(1, nullptr);
    platformResetPcHardware();
  }
  static CpuRegisters call(uint16_t ax, uint16_t dx = 0) {
    CpuRegisters regs;
    regs.ax = ax;
    regs.dx = dx;
    platformSerialBiosInterrupt(regs);
    return regs;
  }

  MemoryLine line;
};

struct InitialiseCase {
  const char* what;
  uint8_t parameters;
  uint16_t divisor;
  uint8_t lineControl;
};

TEST_F(SerialBios, InitialiseReadsTheRateByteAsABiosDoes) {
  // The top three bits select the rate and the low five are the line control value. 03h selects
  // 110 bit/s: 115200 / 110 is 1047.27, cut to 1047. BEh is 101 11110: 2400 bit/s, divisor 48,
  // line control 1Eh.
  const InitialiseCase cases[] = {
      {"the FOSSIL's 19200 is 110 bit/s", 0x03, 1047, 0x03},
      {"the FOSSIL's 38400 is 150 bit/s", 0x23, 768, 0x03},
      {"300 bit/s", 0x43, 384, 0x03},
      {"9600 bit/s", 0xE3, 12, 0x03},
      {"2400 bit/s, 7 bits, even parity, 2 stop bits", 0xBE, 48, 0x1E},
      {"1200 bit/s, odd parity", 0x8B, 96, 0x0B},
  };
  for (const InitialiseCase& c : cases) {
    const CpuRegisters regs = call(static_cast<uint16_t>(c.parameters));
    EXPECT_EQ(line.divisor(), c.divisor) << c.what;
    EXPECT_EQ(line.lineControl(), c.lineControl) << c.what;
    // Answered as the status call: holding register and shift register
    // empty, carrier, DSR and CTS (and their first deltas).
    EXPECT_EQ(regs.ah(), uartLsrThrEmpty | uartLsrTransmitterEmpty) << c.what;
    // The mask leaves out the delta bits in the low half, which reading the modem status clears,
    // so they can differ from one case to the next.
    EXPECT_EQ(regs.al() & 0xF0, uartMsrDcd | uartMsrDsr | uartMsrCts) << c.what;
  }
  // The port is in use as the BBS left it, DTR and RTS up, and polled.
  EXPECT_TRUE(line.dtr() && line.rts());
  EXPECT_EQ(platformComUart(1)->ier(), 0);
}

TEST_F(SerialBios, SendReceiveAndStatusGoThroughTheChip) {
  call(0x00E3);
  EXPECT_EQ(call(0x0141).ah(), uartLsrThrEmpty | uartLsrTransmitterEmpty);
  call(0x0142);
  EXPECT_EQ(line.peerTake(), "AB");

  EXPECT_EQ(call(0x0300).ah() & uartLsrDataReady, 0);
  line.peerSend("z");
  const CpuRegisters status = call(0x0300);
  EXPECT_EQ(status.ah() & uartLsrDataReady, uartLsrDataReady);
  EXPECT_EQ(status.al() & uartMsrDcd, uartMsrDcd);
  const CpuRegisters received = call(0x0200);
  EXPECT_EQ(received.al(), 'z');
  // A zero AH means neither a line error nor a time-out; the data-ready bit seen in the status
  // call is not repeated here.
  EXPECT_EQ(received.ah(), 0);
  EXPECT_EQ(call(0x0300).ah() & uartLsrDataReady, 0);

  line.peerHangUp();
  EXPECT_EQ(call(0x0300).al() & uartMsrDcd, 0);
}

TEST_F(SerialBios, FossilFunctionsAndMissingPortsAreNotAnswered) {
  for (uint16_t ax : {0x0400, 0x0500, 0x0800, 0x0A00, 0x1B00}) {
    CpuRegisters regs;
    regs.ax = ax;
    regs.bx = 0;
    platformSerialBiosInterrupt(regs);
    EXPECT_EQ(regs.ax, ax);  // no 1954h for the FOSSIL's initialisation
    EXPECT_EQ(regs.bx, 0);
  }
  EXPECT_EQ(call(0x0300, 4).ax, 0x0300);
  // Only the first port keeps an address and an interrupt, so DX 1 now names a port that is not
  // there.
  platformPlaceSerialPorts({0x3F8, 0, 0, 0}, {4, 0, 0, 0});
  EXPECT_EQ(call(0x0300, 1).ax, 0x0300);
}

TEST_F(SerialBios, SendAndReceiveTimeOutWithoutDataSetReadyOrData) {
  call(0x00E3);
  line.setPeerDataSetReady(false);
  // The clock covers both waits, hence twice the time-out below. Data set ready returns before the
  // receive, so that call times out for lack of data alone.
  const auto start = std::chrono::steady_clock::now();
  const CpuRegisters sent = call(0x0141);
  EXPECT_EQ(sent.ah() & 0x80, 0x80);
  EXPECT_EQ(line.peerTake(), "");
  line.setPeerDataSetReady(true);
  const CpuRegisters received = call(0x0200);
  EXPECT_EQ(received.ah() & 0x80, 0x80);
  // Each wait ends after its time-out, not before.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2 * serialBiosTimeoutMs));
}
}  // namespace
