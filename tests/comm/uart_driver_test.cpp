/*
 * Runs the UART driver against the simulated PC and checks both its results and, through the port
 * trace, the order of its chip and interrupt controller accesses. Input goes from line.peerSend
 * through the chip and the driver's interrupt routine into the receive ring, where uartReadChar
 * takes it; output goes the other way and ends in line.peerTake. Input tests let the machine step
 * between sending and reading, because the bytes move by interrupt. The driver's port tables,
 * saved vectors and flags are globals, so the fixture resets driver and machine around each test.
 */
#include "comm/uart_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_line.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"
#include "platform/lines/uart_registers.h"

namespace {
using Trace = std::vector<std::string>;

// Does nothing; its address lets the tests see that open saves the vector and close restores it.
void previousHandler() {}

class UartDriver : public ::testing::Test {
 protected:
  // The vector goes in before any test opens the port, so that open finds it there: IRQ 4 uses
  // vector 08h + 4 = 0Ch.
  void SetUp() override {
    platformResetPcHardware();
    uartInit();
    place(defaultUartIrq[0]);
    platformSetIntVec(0x0C, previousHandler);
  }
  void TearDown() override {
    uartInit();
    platformResetPcHardware();
  }

  // COM1 at its usual address on the given IRQ line, with the test's line.
  void place(uint8_t com1Irq) {
    // The driver and the machine get the same tables, so both agree on where COM1 is and which IRQ
    // it raises. Starting from the defaults lets a test call this again with another IRQ.
    uartBase = defaultUartBase;
    uartIrq = defaultUartIrq;
    uartIrq[0] = com1Irq;
    platformPlaceSerialPorts(uartBase, uartIrq);
    platformSetSerialLine(1, &line);
  }

  // Setting the line also empties both rings, so a test must queue its data after this call.
  void openConfigured(uint16_t inSize = 2048, uint16_t outSize = 2048) {
    ASSERT_TRUE(uartOpen(1, inSize, outSize));
    uartSetLine(1, 9600, 8, 'N', 1);
  }

  // Lets the machine take n steps, as the door's polling would.
  static void steps(int n) {
    for (int i = 0; i < n; ++i) platformHardwareTick();
  }

  Uart8250& chip() { return *platformUartAt(0x3F8); }
  UartPortState& com1() { return uartPorts[0]; }

  MemoryLine line;
};

TEST_F(UartDriver, OpenProgramsTheChipAndTheControllerInOrder) {
  chip().out(0x3F9, 0x05);  // what an earlier program left in IER
  platformPortOut(0x21, 0xFF);
  platformTracePorts(true);
  ASSERT_TRUE(uartOpen(1, 2048, 2048));
  // IER keeps the 05h found and gains the modem status bit, 0Dh. The four reads clear conditions
  // left pending before the controller lets IRQ 4 through: FFh without bit 4 is EFh. DTR, RTS and
  // OUT2 (0Bh) come last.
  EXPECT_EQ(platformTakePortTrace(), (Trace{"in 3F9", "out 3F9 0D", "in 3FE", "in 3FD", "in 3F8", "in 3FA", "in 21",
                                            "out 21 EF", "out 3FC 0B"}));
  EXPECT_EQ(savedIer, 0x05);
  EXPECT_EQ(savedVector[4], previousHandler);
  EXPECT_EQ(platformGetIntVec(0x0C), uartInterrupt);
  EXPECT_TRUE(line.dtr() && line.rts());
  EXPECT_TRUE(platformInterruptsEnabled());
  EXPECT_FALSE(irqOnSecondary);
  EXPECT_FALSE(secondaryEoi);
}

TEST_F(UartDriver, SetLineProgramsDivisorAndFramingAndEmptiesTheRings) {
  ASSERT_TRUE(uartOpen(1, 2048, 2048));
  // A moved index and a cleared status give the ring reset something to put right.
  com1().inHead = 7;
  com1().portStatus = 0;
  platformTracePorts(true);
  uartSetLine(1, 2400, 7, 'e', 2);
  // 1Eh is 7 data bits, 2 stop bits and even parity; 9Eh adds bit 7, which turns 3F8 and 3F9 into
  // the divisor's low and high bytes. 115200 / 2400 = 48 = 0030h, hence 30 and 00. Bit 7 must be
  // cleared again before those ports serve data and IER.
  EXPECT_EQ(platformTakePortTrace(),
            (Trace{"in 3FD", "in 3F8", "out 3FB 1E", "in 3FB", "out 3FB 9E", "out 3F8 30", "out 3F9 00", "in 3FB",
                   "out 3FB 1E", "in 3FE", "in 3FD", "in 3F8", "in 3FA", "out 3FC 0B",
                   // both rings reset: receive side, then transmit side
                   "in 3FE", "in 3FD", "in 3F8", "in 3FA", "in 3FA", "in 3FE", "in 3FD", "out 20 20"}));
  EXPECT_EQ(line.divisor(), 48);
  EXPECT_EQ(line.lineControl(), 0x1E);
  EXPECT_EQ(com1().inHead, 0);
  EXPECT_EQ(com1().portStatus, uartStatusInEmpty | uartStatusOutEmpty);
}

TEST_F(UartDriver, DivisorsAndLineControlValues) {
  // The divisor is 115200 / rate, with the rate held between 300 and 115200: 299, 0 and -5 all
  // give 384, and 200000 gives 1. 76800 would need 1.5 and gets 2.
  const struct {
    int32_t rate;
    uint16_t divisor;
  } rates[] = {{9600, 12}, {2400, 48}, {300, 384}, {115200, 1}, {299, 384}, {0, 384}, {-5, 384},
               {200000, 1}, {76800, 2}, {56000, 2}, {38400, 3}, {14400, 8}, {19200, 6}};
  for (const auto& r : rates) EXPECT_EQ(uartDivisorFor(r.rate), r.divisor) << r.rate;

  // A value out of range falls back by itself: 9 data bits count as 8, 3 stop bits as 1, and an
  // unknown parity letter as none.
  const struct {
    uint8_t dataBits;
    char parity;
    uint8_t stopBits;
    uint8_t lcr;
  } framings[] = {{8, 'N', 1, 0x03}, {5, 'N', 1, 0x00}, {7, 'E', 1, 0x1A}, {7, 'e', 1, 0x1A}, {8, 'O', 2, 0x0F},
                  {8, 'M', 1, 0x2B}, {8, 'S', 1, 0x3B}, {9, 'N', 1, 0x03}, {8, 'N', 3, 0x03}, {8, 'X', 1, 0x03}};
  for (const auto& f : framings) {
    EXPECT_EQ(uartLineControlFor(f.dataBits, f.parity, f.stopBits), f.lcr) << int(f.dataBits) << f.parity;
  }
}

TEST_F(UartDriver, CloseGivesThePortBackWithDtrAndRtsUp) {
  chip().out(0x3F9, 0x05);
  openConfigured();
  platformTracePorts(true);
  uartClose(1);
  // Nothing is written to 3FC, so DTR stays up; a modem commonly takes its fall as the order to
  // hang up. IER gets back the 05h set before the open.
  EXPECT_EQ(platformTakePortTrace(), (Trace{"out 3F9 05", "in 3FE", "in 3FD", "in 3F8", "in 3FA"}));
  EXPECT_EQ(chip().ier(), 0x05);
  EXPECT_EQ(chip().mcr(), 0x0B);
  EXPECT_TRUE(line.dtr() && line.rts());
  EXPECT_EQ(platformGetIntVec(0x0C), previousHandler);
  EXPECT_FALSE(com1().portIsOpen);
  EXPECT_EQ(com1().inRing, nullptr);
  EXPECT_EQ(platformPrimaryPic().regs.imr & 0x10, 0);  // masks are left as they are
  uartClose(1);                                        // not open: nothing
  uartClose(9);
}

TEST_F(UartDriver, OpenRefusesBadPortsAndPortsAlreadyOpen) {
  EXPECT_FALSE(uartOpen(0, 2048, 2048));
  EXPECT_FALSE(uartOpen(5, 2048, 2048));
  openConfigured();
  EXPECT_FALSE(uartOpen(1, 2048, 2048));
  EXPECT_TRUE(platformInterruptsEnabled());
}

TEST_F(UartDriver, ReceivedBytesGoIntoTheRingFromIndexOne) {
  openConfigured();
  EXPECT_FALSE(uartInputWaiting(1));
  EXPECT_EQ(uartReadChar(1), 0);
  line.peerSend(std::string("hi\0", 3));
  steps(3);
  // The head moves before the byte is stored, so slot 0 is filled only after the ring has wrapped.
  EXPECT_EQ(com1().inRing[1], 'h');
  EXPECT_EQ(com1().inHead, 3);
  EXPECT_EQ(uartReadChar(1), 'h');
  EXPECT_EQ(uartReadChar(1), 'i');
  EXPECT_TRUE(uartInputWaiting(1));  // a received NUL is still a character
  EXPECT_EQ(uartReadChar(1), 0);
  EXPECT_FALSE(uartInputWaiting(1));
  EXPECT_EQ(com1().portStatus & uartStatusInEmpty, uartStatusInEmpty);
}

TEST_F(UartDriver, RingsWrapAroundTheirEnd) {
  openConfigured(4, 4);
  std::string got;
  for (char c : std::string("abcdefghij")) {
    line.peerSend(std::string(1, c));
    steps(1);
    got += static_cast<char>(uartReadChar(1));
  }
  EXPECT_EQ(got, "abcdefghij");
  // Ten bytes do not fit in a ring of four, so some must already leave while the writes go on.
  for (char c : std::string("0123456789")) uartWriteChar(1, static_cast<uint8_t>(c));
  steps(2);
  EXPECT_EQ(line.peerTake(), "0123456789");
  EXPECT_EQ(com1().outHead, com1().outTail);
}

TEST_F(UartDriver, FullReceiveRingDropsAndFlagsTheOverflow) {
  openConfigured();
  // The a's fill the ring exactly; b arrives at a full ring and is lost, and c stays behind on the
  // line.
  line.peerSend(std::string(2048, 'a') + "bc");
  steps(2048);
  EXPECT_EQ(com1().portStatus & (uartStatusInFull | uartStatusInOverflow), uartStatusInFull);
  EXPECT_TRUE(uartInputWaiting(1));
  steps(1);  // the 2049th character arrives and is dropped
  EXPECT_EQ(com1().portStatus & uartStatusInOverflow, uartStatusInOverflow);
  EXPECT_TRUE(uartInputWaiting(1));
  platformPortOut(0x21, 0xFF);  // nothing new arrives while we look
  // One read makes room and clears both the full and the overflow flag.
  EXPECT_EQ(uartReadChar(1), 'a');
  EXPECT_EQ(com1().portStatus & (uartStatusInFull | uartStatusInOverflow), 0);
  // Unmasking IRQ 4 lets c in without a further step, and it takes the one free slot, so the ring
  // is full again. The reads below then find 2047 a's and c, but no b.
  platformPortOut(0x21, 0xEF);  // reception goes on once there is room
  EXPECT_EQ(com1().portStatus & uartStatusInFull, uartStatusInFull);
  for (int i = 1; i < 2048; ++i) ASSERT_EQ(uartReadChar(1), 'a');
  EXPECT_EQ(uartReadChar(1), 'c');
  EXPECT_FALSE(uartInputWaiting(1));
}

TEST_F(UartDriver, TransmitInterruptIsTurnedOffWhenTheRingEmptiesAndOnForTheNextByte) {
  openConfigured();
  uartWriteChar(1, 'A');
  uartWriteChar(1, 'B');
  steps(3);
  EXPECT_EQ(line.peerTake(), "AB");
  // With the interrupt off, a byte put in the ring would stay there, so the next write has to turn
  // it on again.
  EXPECT_EQ(chip().ier() & uartIerTransmitterEmpty, 0);
  EXPECT_EQ(com1().portStatus & uartStatusOutEmpty, uartStatusOutEmpty);
  // Turned on again for the next byte, and off once it has gone.
  uartWriteChar(1, 'C');
  uartDrainOutput(1);
  EXPECT_EQ(chip().ier() & uartIerTransmitterEmpty, 0);
  EXPECT_EQ(line.peerTake(), "C");
}

TEST_F(UartDriver, FullTransmitRingSetsItsBitAndEmptiesOnceInterruptsFlow) {
  openConfigured(16, 4);
  // Setting only bit 4 holds back IRQ 4 and leaves the other masks alone, so all four bytes stay
  // in the ring.
  platformPortOut(0x21, platformPortIn(0x21) | 0x10);  // hold the interrupt back
  for (char c : std::string("wxyz")) uartWriteChar(1, static_cast<uint8_t>(c));
  EXPECT_EQ(com1().portStatus & (uartStatusOutFull | uartStatusOutEmpty), uartStatusOutFull);
  // The indices are equal in a full ring as in an empty one; only the status bits tell the two
  // apart.
  EXPECT_EQ(com1().outHead, com1().outTail);
  platformPortOut(0x21, platformPortIn(0x21) & ~0x10);
  uartDrainOutput(1);
  EXPECT_EQ(line.peerTake(), "wxyz");
  EXPECT_EQ(com1().portStatus & uartStatusOutFull, 0);
}

TEST_F(UartDriver, Irq10GoesThroughTheCascadeAndBothControllersAreAcknowledged) {
  place(10);
  platformPortOut(0x21, 0xFF);
  platformPortOut(0xA1, 0xFF);
  openConfigured();
  EXPECT_TRUE(irqOnSecondary);
  EXPECT_TRUE(secondaryEoi);
  EXPECT_EQ(platformGetIntVec(0x72), uartInterrupt);
  EXPECT_EQ(platformPrimaryPic().regs.imr, 0xFB);
  EXPECT_EQ(platformSecondaryPic().regs.imr, 0xFB);

  platformTracePorts(true);
  line.peerSend("x");
  steps(1);
  const Trace trace = platformTakePortTrace();
  ASSERT_GE(trace.size(), 2u);
  // Each controller needs its own end of interrupt; one left out would keep its in-service bit set
  // and hold back later interrupts from that line.
  EXPECT_EQ(trace[trace.size() - 2], "out 20 20");
  EXPECT_EQ(trace.back(), "out A0 20");
  EXPECT_EQ(uartReadChar(1), 'x');
  EXPECT_EQ(platformPrimaryPic().regs.isr, 0);
  EXPECT_EQ(platformSecondaryPic().regs.isr, 0);

  uartClose(1);
  EXPECT_EQ(platformGetIntVec(0x72), nullptr);
}

// An AT wires the bus's IRQ 2 to the secondary controller's line 1; its
// BIOS ends IRQ 9 there and runs the IRQ 2 vector, where the driver's
// routine ends it on the primary.
TEST_F(UartDriver, Irq2ArrivesAsIrq9AndTheBiosHandsItToTheIrq2Vector) {
  place(2);
  openConfigured();
  // IRQ 2 counts as a primary line for the driver: vector 08h + 2 = 0Ah and mask bit 2.
  EXPECT_FALSE(irqOnSecondary);
  EXPECT_EQ(platformGetIntVec(0x0A), uartInterrupt);
  EXPECT_EQ(platformPrimaryPic().regs.imr & 0x04, 0);

  platformTracePorts(true);
  line.peerSend("x");
  steps(1);
  const Trace trace = platformTakePortTrace();
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace.back(), "out 20 20");  // the driver ends it on the primary only
  EXPECT_EQ(platformPrimaryPic().regs.isr, 0);
  EXPECT_EQ(platformSecondaryPic().regs.isr, 0);  // the BIOS did on the secondary
  EXPECT_EQ(uartReadChar(1), 'x');
  uartWriteChar(1, 'y');
  uartDrainOutput(1);
  EXPECT_EQ(line.peerTake(), "y");
  EXPECT_EQ(platformPrimaryPic().regs.isr, 0);
  EXPECT_EQ(platformSecondaryPic().regs.isr, 0);
  uartClose(1);
  EXPECT_EQ(platformGetIntVec(0x0A), nullptr);
}

TEST_F(UartDriver, RefusedOpenLeavesTheOpenPortsAcknowledgement) {
  place(10);
  openConfigured();
  // secondaryEoi is shared by the whole driver, so a refused open must not reset it while COM1
  // still depends on it.
  EXPECT_FALSE(uartOpen(5, 2048, 2048));
  EXPECT_TRUE(secondaryEoi);
  line.peerSend("y");
  steps(1);
  // The first byte would arrive even without the secondary's acknowledgement; only a second one
  // shows that IRQ 10 was ended there.
  line.peerSend("z");
  steps(1);
  EXPECT_EQ(uartReadChar(1), 'y');
  EXPECT_EQ(uartReadChar(1), 'z');
}

TEST_F(UartDriver, LineStatusIsReadAndClearedWithoutTouchingTheRing) {
  openConfigured();
  chip().lineError(uartLsrBreak);
  steps(1);
  EXPECT_EQ(chip().lsr() & uartLsrErrorMask, 0);
  EXPECT_FALSE(uartInputWaiting(1));
}

TEST_F(UartDriver, QueriesReadTheChipAndAnswerForBadPorts) {
  EXPECT_TRUE(uartCarrier(1));  // no need to be open
  EXPECT_TRUE(uartClearToSend(1));
  line.setPeerClearToSend(false);
  line.peerHangUp();
  steps(1);
  EXPECT_FALSE(uartCarrier(1));
  EXPECT_FALSE(uartClearToSend(1));
  // A bad port has no carrier, yet port 0 is clear to send and port 5 is not busy: answers that
  // end a wait rather than prolong it.
  EXPECT_FALSE(uartCarrier(0));
  EXPECT_FALSE(uartCarrier(5));
  EXPECT_TRUE(uartClearToSend(0));
  EXPECT_FALSE(uartTransmitterBusy(5));
  EXPECT_FALSE(uartTransmitterBusy(1));
  EXPECT_FALSE(uartInputWaiting(1));  // not open
  uartDrainOutput(1);                 // not open: at once
}

TEST_F(UartDriver, ResetRingsTakesEitherDirectionInEitherCase) {
  openConfigured();
  line.peerSend("abc");
  steps(3);
  // With the interrupts masked, q stays in the ring, so the output-empty bit shows whether a reset
  // touched the transmit side.
  platformPortOut(0x21, 0xFF);  // keep output queued
  uartWriteChar(1, 'q');
  uartResetRings(1, 'i');
  EXPECT_FALSE(uartInputWaiting(1));
  EXPECT_EQ(com1().portStatus & uartStatusOutEmpty, 0);
  uartResetRings(1, 'x');  // not a direction: nothing
  EXPECT_EQ(com1().portStatus & uartStatusOutEmpty, 0);
  uartResetRings(1, 'O');
  EXPECT_EQ(com1().portStatus, uartStatusInEmpty | uartStatusOutEmpty);
  EXPECT_TRUE(platformInterruptsEnabled());
}

// A 16550 that an earlier program left with its FIFO on: bits 7-6 of the
// identification are set, and data that waited reports a timeout (0Ch).
class FifoUart : public PortDevice {
 public:
  explicit FifoUart(Uart8250& chip) : chip_(chip) {}
  uint8_t in(uint16_t port) override {
    uint8_t v = chip_.in(port);
    if (port == 0x3FA) {
      // Waiting data thus reads as 0Ch with C0h on top, CCh. The driver has to ignore the two top
      // bits and treat the timeout as received data.
      if (v == uartIirReceivedData) v = uartIirCharacterTimeout;
      v |= 0xC0;
    }
    return v;
  }
  void out(uint16_t port, uint8_t value) override { chip_.out(port, value); }

 private:
  Uart8250& chip_;
};

TEST_F(UartDriver, FifoFlagsAndTheCharacterTimeoutAreUnderstood) {
  FifoUart fifo(chip());
  // Only the register accesses pass through the wrapper; the chip behind it still receives, sends
  // and raises the IRQ.
  platformAttachPortDevice(0x3F8, 8, &fifo);
  openConfigured();
  line.peerSend("ok");
  steps(2);
  uartWriteChar(1, '!');
  steps(2);
  EXPECT_EQ(uartReadChar(1), 'o');
  EXPECT_EQ(uartReadChar(1), 'k');
  EXPECT_EQ(line.peerTake(), "!");
  // The wrapper is a local of this test, so it must be detached before it goes out of scope.
  platformDetachPortDevice(&fifo);
}

// Not a UART: reports a condition (08h) that nothing clears.
class StuckDevice : public PortDevice {
 public:
  uint8_t in(uint16_t port) override {
    if (port == 0x2FA) ++identifications;
    // Bit 0 clear means that an interrupt is pending, so every read asks for one more pass.
    return port == 0x2FA ? 0x08 : 0x00;
  }
  void out(uint16_t, uint8_t) override {}
  int identifications = 0;
};

TEST_F(UartDriver, RoutineEndsWhenAChipNeverClearsItsCondition) {
  StuckDevice stuck;
  platformAttachPortDevice(0x2F8, 8, &stuck);
  ASSERT_TRUE(uartOpen(2, 16, 16));
  // Opening the port reads the identification too, and those reads must not count.
  stuck.identifications = 0;
  // The routine is called directly, so interrupts are turned off first, as the processor does when
  // it enters a handler.
  platformDisableInterrupts();
  uartInterrupt();
  // One identification read a pass, and the count equals the limit: the limit alone ended the
  // loop, which would otherwise run for ever.
  EXPECT_EQ(stuck.identifications, uartIsrPassLimit);
  platformEnableInterrupts();
  platformDetachPortDevice(&stuck);
}
}  // namespace
