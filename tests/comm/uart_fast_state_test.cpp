// The built-in driver sending through a chip in its fast state: the same
// answers, interrupts and bytes as the full model, and every outside event
// seen at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "comm/uart_driver.h"
#include "platform/lines/uart_registers.h"
#include "platform/pc/pc_hardware.h"
#include "platform/pc/uart8250.h"
#include "support/memory_line.h"
#include "support/saved_signals.h"

namespace {
int interrupts = 0;
void countingInterrupt() {
  ++interrupts;
  uartInterrupt();
}

// A card of the test's on a port no chip uses.
class Card final : public PortDevice {
 public:
  uint8_t in(uint16_t) override { return 0x5A; }
  void out(uint16_t, uint8_t) override {}
};

class UartFastState : public ::testing::Test {
 public:
  void SetUp() override {
    interrupts = 0;
    platformResetPcHardware();
    uartInit();
    uartBase = defaultUartBase;
    uartIrq = defaultUartIrq;
    platformPlaceSerialPorts(uartBase, uartIrq);
    platformSetSerialLine(1, &line);
    ASSERT_TRUE(uartOpen(1, 256, 256));
    uartSetLine(1, 9600, 8, 'N', 1);
    platformSetIntVec(0x0C, countingInterrupt);
  }
  void TearDown() override {
    platformDetachPortDevice(&card);
    uartInit();
    platformResetPcHardware();
  }

  // Sends the bytes as the port layer does: each after the one before has
  // left the holding register.
  void send(const std::string& bytes) {
    for (char c : bytes) {
      while (uartTransmitterBusy(1)) platformHardwareTick();
      uartWriteChar(1, static_cast<uint8_t>(c));
    }
    uartDrainOutput(1);
  }

  Uart8250& chip() { return *platformComUart(1); }
  bool fast() { return platformPortFastPath.fastUart == &chip(); }

  MemoryLine line;
  Card card;
};

// What the chip and the controllers hold after every byte, read without
// the side effects of reading the registers.
using Seen = std::tuple<uint8_t, uint8_t, uint8_t, bool, uint8_t, uint8_t, size_t>;

std::vector<Seen> sendWatched(UartFastState& t, Uart8250& chip, MemoryLine& line, const std::string& bytes,
                              size_t& sent) {
  std::vector<Seen> seen;
  std::string out;
  for (char c : bytes) {
    t.send(std::string(1, c));
    out += line.peerTake();
    const PicRegisters& pic = platformPrimaryPic().regs;
    seen.emplace_back(chip.lsr(), chip.msr(), chip.ier(), chip.interruptOutput(), pic.irr, pic.isr, out.size());
  }
  sent = out.size();
  EXPECT_EQ(out, bytes);
  return seen;
}
}  // namespace

TEST_F(UartFastState, SendingAnswersAsTheFullModelWithOneInterruptAByte) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<char>(i * 7));
  size_t sent = 0;
  send("x");
  line.peerTake();
  ASSERT_TRUE(fast());
  interrupts = 0;
  const std::vector<Seen> quick = sendWatched(*this, chip(), line, bytes, sent);
  EXPECT_TRUE(fast());
  EXPECT_EQ(interrupts, 300);

  // The same with the fast state out of reach: a card of the test's on the
  // bus makes every access take the full way.
  platformAttachPortDevice(0x300, 1, &card);
  EXPECT_FALSE(fast());
  interrupts = 0;
  const std::vector<Seen> full = sendWatched(*this, chip(), line, bytes, sent);
  EXPECT_FALSE(fast());
  EXPECT_EQ(interrupts, 300);
  EXPECT_EQ(quick, full);
}

TEST_F(UartFastState, AnOutsideEventTakesTheChipTheFullWayAtOnce) {
  struct Case {
    const char* event;
    std::function<void(UartFastState&)> happen;
    // What the driver or the chip must show right after it.
    std::function<void(UartFastState&)> check;
  };
  const Case cases[] = {
      {"a received byte", [](UartFastState& t) { t.line.peerSend("k"); },
       [](UartFastState&) {
         // The next delivery point takes it in.
         EXPECT_FALSE(uartInputWaiting(1));
         platformHardwareTick();
         EXPECT_TRUE(uartInputWaiting(1));
         EXPECT_EQ(uartReadChar(1), 'k');
       }},
      {"a line error", [](UartFastState& t) { t.chip().lineError(uartLsrOverrun); },
       [](UartFastState& t) {
         EXPECT_FALSE(t.fast());
         platformDisableInterrupts();
         EXPECT_EQ(platformPortIn(0x3FA) & uartIirIdentificationMask, uartIirLineStatus);
         platformEnableInterrupts();
       }},
      {"clear-to-send dropped", [](UartFastState& t) { t.line.setPeerClearToSend(false); },
       [](UartFastState& t) {
         EXPECT_FALSE(uartClearToSend(1));
         t.line.setPeerClearToSend(true);
         platformHardwareTick();
       }},
      {"the divisor latch", [](UartFastState&) { platformPortOut(0x3FB, platformPortIn(0x3FB) | uartLcrDlab); },
       [](UartFastState& t) {
         EXPECT_FALSE(t.fast());
         EXPECT_EQ(platformPortIn(0x3F8), 12);  // 9600 bit/s
         platformPortOut(0x3FB, platformPortIn(0x3FB) & ~uartLcrDlab);
       }},
      {"tracing", [](UartFastState&) { platformTracePorts(true); },
       [](UartFastState& t) {
         EXPECT_FALSE(t.fast());
         t.send("t");
         const std::vector<std::string> trace = platformTakePortTrace();
         EXPECT_NE(std::find(trace.begin(), trace.end(), "out 3F8 74"), trace.end());
         platformTracePorts(false);
         t.line.peerTake();
       }},
      // A SIGHUP: the carrier is gone at the next carrier test, and back
      // when the signal is forgotten.
      {"the hang-up signal",
       [](UartFastState& t) {
         platformInstallLineSignals();
         // The machine has seen every change of the line first (a register
         // read at a delivery point steps it), so that the signal is all
         // that is new.
         ASSERT_TRUE(uartCarrier(1));
         ASSERT_TRUE(uartCarrier(1));
         ASSERT_TRUE(t.fast());
         ASSERT_EQ(platformLineChangePending, 0);
         raise(SIGHUP);
       },
       [](UartFastState&) {
         EXPECT_FALSE(uartCarrier(1));
         platformClearHangupSignal();
         EXPECT_TRUE(uartCarrier(1));
       }},
      // Last: the line keeps no carrier after it.
      {"a hang-up", [](UartFastState& t) { t.line.peerHangUp(); },
       [](UartFastState&) { EXPECT_FALSE(uartCarrier(1)); }},
  };
  const SavedLineSignals savedSignals;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    TearDown();
    SetUp();
    send("ab");
    ASSERT_EQ(line.peerTake(), "ab");
    ASSERT_TRUE(fast());
    c.happen(*this);
    c.check(*this);
    // Sending goes on, every byte in its place.
    if (uartCarrier(1)) {
      send("cd");
      EXPECT_EQ(line.peerTake(), "cd");
    }
  }
}
