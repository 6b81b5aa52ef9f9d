#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_line.h"
#include "platform/pc/pc_hardware.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"

namespace {
std::vector<std::string> handled;

// A minimal COM1 routine: takes the byte, ends the interrupt.
void com1Handler() {
  handled.push_back(std::string(1, static_cast<char>(platformPortIn(0x3F8))) +
                    (platformInterruptsEnabled() ? "+" : "-"));
  platformPortOut(0x20, 0x20);
}

// Forgets the end of interrupt: the line stays in service.
void forgetfulHandler() { handled.push_back(std::string(1, static_cast<char>(platformPortIn(0x3F8)))); }

class PortBus : public ::testing::Test {
 protected:
  void SetUp() override {
    handled.clear();
    platformResetPcHardware();
    platformSetSerialLine(1, &line);
    platformSetIntVec(0x0C, com1Handler);
    platformPortOut(0x21, 0xEF);                        // IRQ 4 unmasked
    platformPortOut(0x3F9, uartIerReceivedData);
    platformPortOut(0x3FC, uartMcrOut2 | uartMcrDtr);
  }
  void TearDown() override { platformResetPcHardware(); }

  MemoryLine line;
};

TEST_F(PortBus, PortNobodyAnswersReadsFF) { EXPECT_EQ(platformPortIn(0x300), 0xFF); }

TEST_F(PortBus, InterruptsArriveAtTheDefinedPointsOnly) {
  platformDisableInterrupts();
  line.peerSend("ab");
  EXPECT_FALSE(platformHardwareTick());  // no step while disabled
  platformPortIn(0x300);
  EXPECT_TRUE(handled.empty());

  platformEnableInterrupts();  // point 1: interrupts enabled again
  ASSERT_EQ(handled, (std::vector<std::string>{"a-"}));

  platformPortIn(0x300);  // point 2: a port access while enabled
  EXPECT_EQ(handled, (std::vector<std::string>{"a-", "b-"}));

  line.peerSend("c");
  line.service();  // point 3: the line serviced by the idle loop
  EXPECT_EQ(handled.back(), "c-");
  EXPECT_TRUE(platformInterruptsEnabled());
  EXPECT_EQ(platformPrimaryPic().regs.isr, 0);
}

TEST_F(PortBus, MaskedLineWaitsAndAMissingEndOfInterruptBlocksTheLine) {
  platformPortOut(0x21, 0xFF);
  line.peerSend("a");
  platformHardwareTick();
  EXPECT_TRUE(handled.empty());
  platformPortOut(0x21, 0xEF);  // the latched request goes through on unmasking
  EXPECT_EQ(handled.size(), 1u);

  platformSetIntVec(0x0C, forgetfulHandler);
  line.peerSend("bc");
  platformHardwareTick();
  platformHardwareTick();
  platformHardwareTick();
  EXPECT_EQ(handled, (std::vector<std::string>{"a-", "b"}));
  EXPECT_EQ(platformPrimaryPic().regs.isr, 0x10);
}

TEST_F(PortBus, LineWithoutAVectorIsEndedByTheDefaultHandler) {
  platformSetIntVec(0x0C, nullptr);
  line.peerSend("a");
  platformHardwareTick();
  EXPECT_EQ(platformPrimaryPic().regs.isr, 0);
}

// Asks again from inside its own interrupt, for ever.
void greedyHandler() {
  handled.push_back("g");
  platformPrimaryPic().request(5);
  platformPortOut(0x20, 0x20);
}

TEST_F(PortBus, DeviceThatAlwaysAsksCannotHoldTheForeground) {
  platformSetIntVec(0x0D, greedyHandler);
  platformPortOut(0x21, 0xDF);
  platformPrimaryPic().request(5);
  platformHardwareTick();
  // Served a bounded number of times per point, then the foreground goes on.
  EXPECT_GT(handled.size(), 1u);
  EXPECT_LE(handled.size(), 16u);
}

TEST_F(PortBus, TraceRecordsEveryAccessInOrder) {
  platformTracePorts(true);
  platformPortOut(0x3FB, 0x03);
  platformPortIn(0x3FD);
  platformTracePorts(false);
  EXPECT_EQ(platformTakePortTrace(), (std::vector<std::string>{"out 3FB 03", "in 3FD"}));
}

TEST_F(PortBus, PlacingThePortsMovesTheChipsAndKeepsUnchangedOnes) {
  Uart8250* com1 = platformUartAt(0x3F8);
  platformPlaceSerialPorts({0x3F8, 0x2F8, 0x3E8, 0x2A0}, {4, 3, 4, 10});
  EXPECT_EQ(platformUartAt(0x3F8), com1);  // same place: same chip, same state
  EXPECT_EQ(com1->ier(), uartIerReceivedData);
  ASSERT_NE(platformUartAt(0x2A0), nullptr);
  EXPECT_EQ(platformUartAt(0x2A0)->irq(), 10);
  EXPECT_EQ(platformUartAt(0x2E8), nullptr);
  EXPECT_EQ(platformPortIn(0x2EE), 0xFF);
}

// The FOSSIL driver puts a line in use without touching its UART. The chip
// must then follow the line at every step, as it does once its own DTR is
// up: a carrier lost meanwhile shows in MSR with its delta bit.
TEST_F(PortBus, ChipFollowsALineThatSomethingElsePutInUse) {
  MemoryLine com2;
  platformSetSerialLine(2, &com2);
  platformPortIn(0x2FE);  // settles the deltas of connecting the cable
  com2.activate();
  platformPortIn(0x3FD);
  com2.peerHangUp();
  platformPortIn(0x3FD);  // a step of the machine
  const uint8_t msr = platformPortIn(0x2FE);
  EXPECT_EQ(msr & uartMsrDcd, 0);
  EXPECT_NE(msr & uartMsrDeltaDcd, 0);
  platformSetSerialLine(2, nullptr);
}
}  // namespace
