/*
 * Drives the UART model through its registers and checks what the program, the line and the
 * interrupt controller see. The fixture's chip talks straight to a MemoryLine; the test of
 * interrupt edges takes the chip on the platform's bus instead, so that requests reach the PIC.
 * Bytes and modem signals pass between line and chip in pump(), so a test pumps after the peer
 * acts and before it reads a register. Reads can clear what they report, which makes their order
 * matter.
 */
#include "platform/pc/uart8250.h"

#include <gtest/gtest.h>

#include "support/memory_line.h"
#include "platform/pc/pic8259.h"

namespace {
// The sources stand in order of priority, not of their IER bits: line status comes first but is
// bit 2. So IER 0x0B (bits 0, 1 and 3) leaves it out, and with line status and data both pending
// the answer is 0x04. 0x01 means no interrupt.
struct IdentifyCase {
  const char* what;
  UartSources sources;
  uint8_t ier;
  uint8_t expected;
};

TEST(Uart8250Test, IdentificationIsTheHighestPendingEnabledSource) {
  // Sources: line status, received data, transmitter empty, modem status.
  const IdentifyCase cases[] = {
      {"nothing pending", {false, false, false, false}, 0x0F, 0x01},
      {"everything pending, nothing enabled", {true, true, true, true}, 0x00, 0x01},
      {"line status first", {true, true, true, true}, 0x0F, 0x06},
      {"received data before transmitter", {false, true, true, true}, 0x0F, 0x04},
      {"transmitter before modem status", {false, false, true, true}, 0x0F, 0x02},
      {"modem status last", {false, false, false, true}, 0x0F, 0x00},
      {"a disabled source is passed over", {true, true, false, false}, 0x0B, 0x04},
      {"only the transmitter enabled", {true, true, true, true}, 0x02, 0x02},
      {"enabled but not pending", {false, true, false, false}, 0x0E, 0x01},
  };
  for (const IdentifyCase& c : cases) EXPECT_EQ(uartIdentify(c.sources, c.ier), c.expected) << c.what;
}

class Uart8250Chip : public ::testing::Test {
 protected:
  void SetUp() override { platformResetPcHardware(); }
  uint8_t in(UartRegister r) { return chip.in(static_cast<uint16_t>(0x2F8 + r)); }
  void out(UartRegister r, uint8_t v) { chip.out(static_cast<uint16_t>(0x2F8 + r), v); }

  MemoryLine line;
  // Declared after the line whose address it takes, so the line exists first and is destroyed
  // last. This chip is not the one on the bus at the same port.
  Uart8250 chip{0x2F8, 3, &line};
};

TEST_F(Uart8250Chip, DivisorLatchSharesTheFirstTwoRegistersAndFramingReachesTheLine) {
  // 0x83 is DLAB (0x80) over eight data bits, no parity and one stop bit (0x03). The two latch
  // bytes then give 0x000C, divisor 12, which is 9600 bit/s.
  out(uartRegLcr, 0x83);
  out(uartRegData, 0x0C);
  out(uartRegIer, 0x00);
  EXPECT_EQ(in(uartRegData), 0x0C);
  EXPECT_EQ(line.framingChanges(), 0);  // not while DLAB is on
  out(uartRegLcr, 0x03);
  EXPECT_EQ(chip.divisor(), 12);
  EXPECT_EQ(line.divisor(), 12);
  EXPECT_EQ(line.lineControl(), 0x03);
  EXPECT_EQ(in(uartRegIer), 0x00);  // IER again, not the latch
  out(uartRegLcr, 0x03);
  EXPECT_EQ(line.framingChanges(), 1);  // nothing changed, nothing told
}

TEST_F(Uart8250Chip, TransmitterInterruptComesOnEnableAndAfterEachByteLeaves) {
  out(uartRegIer, uartIerTransmitterEmpty);
  EXPECT_EQ(in(uartRegIir), 0x02);
  EXPECT_EQ(in(uartRegIir), 0x01);  // identifying it cleared it

  out(uartRegData, 'A');
  // The byte stays in the holding register until pump() hands it to the line, so the empty bit is
  // off in between.
  EXPECT_EQ(in(uartRegLsr) & uartLsrThrEmpty, 0);
  EXPECT_TRUE(chip.pump());
  EXPECT_EQ(line.peerTake(), "A");
  EXPECT_NE(in(uartRegLsr) & uartLsrThrEmpty, 0);
  EXPECT_EQ(in(uartRegIir), 0x02);

  // Writing IER again with the bit already on does not raise it anew;
  // turning it off and on does.
  out(uartRegIer, uartIerTransmitterEmpty);
  EXPECT_EQ(in(uartRegIir), 0x01);
  out(uartRegIer, 0);
  out(uartRegIer, uartIerTransmitterEmpty);
  EXPECT_EQ(in(uartRegIir), 0x02);
}

TEST_F(Uart8250Chip, ReceptionTakesTheNextByteOnlyAfterTheBufferWasRead) {
  out(uartRegIer, uartIerReceivedData);
  line.peerSend("ab");
  chip.pump();
  EXPECT_EQ(in(uartRegLsr) & uartLsrDataReady, 0);  // nothing until DTR is up
  out(uartRegMcr, uartMcrDtr);
  chip.pump();
  // The second pump finds 'a' still unread and must leave 'b' in the line, or 'a' would be
  // overwritten.
  chip.pump();
  EXPECT_EQ(in(uartRegIir), 0x04);
  EXPECT_EQ(in(uartRegData), 'a');
  EXPECT_EQ(in(uartRegIir), 0x01);
  EXPECT_EQ(in(uartRegLsr) & uartLsrDataReady, 0);
  chip.pump();
  EXPECT_EQ(in(uartRegData), 'b');
  EXPECT_FALSE(chip.pump());
}

TEST_F(Uart8250Chip, ModemInputChangesSetDeltaBitsUntilMsrIsRead) {
  out(uartRegIer, uartIerModemStatus);
  EXPECT_EQ(in(uartRegMsr), uartMsrCts | uartMsrDsr | uartMsrDcd);  // no change since power-on
  line.setPeerClearToSend(false);
  line.setPeerRing(true);
  chip.pump();
  EXPECT_EQ(in(uartRegIir), 0x00);
  // CTS went off, so its delta bit is set and its level bit is not. RI coming on shows as a level
  // alone, without a delta.
  EXPECT_EQ(in(uartRegMsr), uartMsrDeltaCts | uartMsrDsr | uartMsrRi | uartMsrDcd);
  EXPECT_EQ(in(uartRegIir), 0x01);
  line.setPeerRing(false);  // the trailing edge of RI is what counts
  line.peerHangUp();
  chip.pump();
  // CTS is still off but has no delta now, since the last read cleared it.
  EXPECT_EQ(in(uartRegMsr), uartMsrTrailingRi | uartMsrDeltaDcd | uartMsrDsr);
}

TEST_F(Uart8250Chip, LineErrorsAreReportedUntilLsrIsRead) {
  out(uartRegIer, uartIerLineStatus | uartIerReceivedData);
  chip.lineError(uartLsrFramingError);
  EXPECT_EQ(in(uartRegIir), 0x06);
  EXPECT_EQ(in(uartRegLsr) & uartLsrErrorMask, uartLsrFramingError);
  EXPECT_EQ(in(uartRegIir), 0x01);
}

TEST_F(Uart8250Chip, InterruptReachesTheControllerOnlyThroughOut2AndOnlyOnAnEdge) {
  Uart8250* onBus = platformUartAt(0x2F8);
  ASSERT_NE(onBus, nullptr);
  onBus->setLine(&line);
  Pic8259& pic = platformPrimaryPic();
  platformDisableInterrupts();  // keep the request latched for inspection
  platformPortOut(0x2F9, uartIerReceivedData);
  platformPortOut(0x2FC, uartMcrDtr);
  line.peerSend("x");
  onBus->pump();
  EXPECT_FALSE(onBus->interruptOutput());
  EXPECT_EQ(pic.regs.irr, 0);

  platformPortOut(0x2FC, uartMcrDtr | uartMcrOut2);
  EXPECT_TRUE(onBus->interruptOutput());
  // Bit 3 stands for IRQ 3. Raising OUT2 while data is already waiting counts as an edge.
  EXPECT_EQ(pic.regs.irr, 0x08);

  // Still high: no new edge, even after the controller took the request.
  pic.regs.irr = 0;
  line.peerSend("y");
  onBus->pump();
  EXPECT_EQ(pic.regs.irr, 0);
  // Reading 'x' drops the output; only then can loading 'y' raise it again as a new edge.
  EXPECT_EQ(platformPortIn(0x2F8), 'x');
  EXPECT_FALSE(onBus->interruptOutput());
  onBus->pump();
  EXPECT_EQ(pic.regs.irr, 0x08);
  platformEnableInterrupts();
}

TEST_F(Uart8250Chip, DtrAndRtsReachTheLine) {
  out(uartRegMcr, uartMcrDtr | uartMcrRts | uartMcrOut2);
  EXPECT_TRUE(line.dtr());
  EXPECT_TRUE(line.rts());
  EXPECT_TRUE(line.active());  // DTR up answers the line
  out(uartRegMcr, uartMcrRts);
  EXPECT_FALSE(line.dtr());
  EXPECT_EQ(in(uartRegMcr), uartMcrRts);
}
}  // namespace
