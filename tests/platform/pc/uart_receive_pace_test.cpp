#include "platform/pc/uart_receive_pace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/memory_line.h"
#include "platform/pc/pc_hardware.h"
#include "platform/pc/uart8250.h"

namespace {
constexpr uint64_t ms = 1'000'000;

struct CharacterTimeCase {
  const char* what;
  uint16_t divisor;
  uint8_t lineControl;
  uint32_t floorRate;
  uint64_t expectedNs;
};

TEST(UartReceivePace, CharacterTimeFollowsRateAndFraming) {
  const CharacterTimeCase cases[] = {
      {"9600 8N1: ten bits", 12, 0x03, 0, 1'041'666},
      {"38400 8N1", 3, 0x03, 0, 260'416},
      {"115200 7E2: eleven bits", 1, 0x1E, 0, 95'486},
      {"5 data bits and one and a half stop bits", 12, 0x04, 0, 781'250},
      {"300 bit/s raised to the floor", 384, 0x03, 38400, 260'416},
      {"a rate above the floor stays", 1, 0x03, 38400, 86'805},
      {"no divisor: the floor alone", 0, 0x03, 38400, 260'416},
      {"no divisor and no floor: no pace", 0, 0x03, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(uartCharacterTimeNs(c.divisor, c.lineControl, c.floorRate), c.expectedNs) << c.what;
  }
}

TEST(UartReceivePace, BurstAfterAPauseThenOneCharacterPerCharacterTime) {
  UartReceivePace pace;
  pace.setCharacterTime(ms);
  const uint64_t t0 = 5'000 * ms;
  for (uint64_t i = 0; i < UartReceivePace::burst; ++i) ASSERT_TRUE(pace.take(t0)) << i;
  EXPECT_FALSE(pace.take(t0));
  EXPECT_EQ(pace.untilNext(t0), ms);
  EXPECT_EQ(pace.untilNext(t0 + ms / 4), 3 * ms / 4);
  EXPECT_FALSE(pace.take(t0 + ms - 1));
  EXPECT_TRUE(pace.take(t0 + ms));
  EXPECT_FALSE(pace.take(t0 + ms));
  // Three character times later, three more; a long pause banks no more
  // than a burst.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(pace.take(t0 + 4 * ms));
  EXPECT_FALSE(pace.take(t0 + 4 * ms));
  int taken = 0;
  while (pace.take(t0 + 10'000 * ms)) ++taken;
  EXPECT_EQ(taken, static_cast<int>(UartReceivePace::burst));
}

TEST(UartReceivePace, UnpacedTakesEverythingAndAClockGoingBackTakesNothingExtra) {
  UartReceivePace pace;
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(pace.take(0));
  EXPECT_EQ(pace.untilNext(0), 0u);
  pace.setCharacterTime(ms);
  while (pace.take(100 * ms)) {
  }
  EXPECT_FALSE(pace.take(50 * ms));
  EXPECT_TRUE(pace.take(101 * ms));
}

// The chip on its line, with a time the test moves.
uint64_t fakeNow = 0;
uint64_t fakeTime() { return fakeNow; }

class PacedChip : public ::testing::Test {
 protected:
  void SetUp() override {
    platformResetPcHardware();
    fakeNow = 1'000 * ms;
    platformSetSerialTimeSource(fakeTime);
    line.setReceivePaced(true);
    platformSetSerialLine(2, &line);
    // 9600 bit/s 8N1 (below a socket's floor of 38400, which wins),
    // DTR up, no interrupts: the test reads the receive buffer itself.
    out(uartRegLcr, 0x83);
    out(uartRegData, 12);
    out(uartRegIer, 0);
    out(uartRegLcr, 0x03);
    out(uartRegMcr, uartMcrDtr | uartMcrRts);
  }
  void TearDown() override {
    platformSetSerialTimeSource(nullptr);
    platformSetSerialLine(2, nullptr);
    platformResetPcHardware();
  }
  static uint8_t in(UartRegister r) { return platformPortIn(static_cast<uint16_t>(0x2F8 + r)); }
  static void out(UartRegister r, uint8_t v) { platformPortOut(static_cast<uint16_t>(0x2F8 + r), v); }
  // Reads what the chip has received, stepping the machine as a driver's
  // polling does, without moving the time.
  static std::string drain() {
    std::string got;
    for (int i = 0; i < 200; ++i) {
      platformHardwareTick();
      if (in(uartRegLsr) & uartLsrDataReady) got += static_cast<char>(in(uartRegData));
    }
    return got;
  }

  MemoryLine line;
};

TEST_F(PacedChip, AKeyComesAtOnceAndAPasteAtTheLinesPace) {
  const uint64_t characterNs = uartCharacterTimeNs(0, 0x03, 38400);
  EXPECT_EQ(platformHardwareDueNs(), UINT64_MAX);
  line.peerSend("k");
  EXPECT_EQ(drain(), "k");
  EXPECT_EQ(platformHardwareDueNs(), UINT64_MAX);  // nothing held back

  fakeNow += 100 * ms;
  const std::string paste = "abcdefghijklmnopqrstuvwxyz0123456789";
  line.peerSend(paste);
  EXPECT_EQ(drain(), paste.substr(0, UartReceivePace::burst));
  // The rest waits in the line; a wait for input ends when the next is due.
  EXPECT_EQ(platformHardwareDueNs(), characterNs);
  fakeNow += characterNs;
  EXPECT_EQ(drain(), paste.substr(UartReceivePace::burst, 1));
  fakeNow += 5 * characterNs;
  EXPECT_EQ(drain(), paste.substr(UartReceivePace::burst + 1, 5));
  fakeNow += 1'000 * ms;
  EXPECT_EQ(drain(), paste.substr(UartReceivePace::burst + 6));
  EXPECT_EQ(platformHardwareDueNs(), UINT64_MAX);
}

// A waiting door is woken for a flood only when several characters have
// gathered: the chip asks to be looked at gatherNs after the next is due
// (the line meanwhile wakes nobody for more), takes all that came at the
// line's rate, and lets go of the line once a gathering brought nothing.
// A lone key, even three bytes of one, leaves the line as it was.
TEST_F(PacedChip, AFloodIsLetInWhenItHasGatheredAndALoneKeyAtOnce) {
  const uint64_t characterNs = uartCharacterTimeNs(0, 0x03, 38400);
  constexpr uint64_t gather = UartReceivePace::gatherNs;
  line.peerSend("\x1b[A");
  EXPECT_EQ(drain(), "\x1b[A");
  EXPECT_EQ(platformHardwareLookNs(), UINT64_MAX) << "an arrow key is no flood";

  fakeNow += 100 * ms;
  line.peerSend(std::string(200, 'f'));
  EXPECT_EQ(drain().size(), UartReceivePace::burst);
  EXPECT_EQ(platformHardwareDueNs(), characterNs);
  EXPECT_EQ(platformHardwareLookNs(), characterNs + gather);
  // A sleep a little longer than a burst's time loses none of the rate.
  const uint64_t slept = UartReceivePace::burst * characterNs + gather / 2;
  fakeNow += slept;
  size_t got = drain().size();
  EXPECT_EQ(got, slept / characterNs);
  // Each gathering brings what came meanwhile at the line's rate.
  for (int i = 0; i < 100 && got < 200 - UartReceivePace::burst; ++i) {
    fakeNow += gather;
    const size_t more = drain().size();
    got += more;
    if (got < 200 - UartReceivePace::burst) {
      EXPECT_GE(more, gather / characterNs) << "gathering " << i;
      EXPECT_LE(more, gather / characterNs + 1) << "gathering " << i;
    }
  }
  EXPECT_EQ(got, 200 - UartReceivePace::burst);
  // Everything in: the chip looks once more after a gathering, in case the
  // flood goes on, and then no more.
  EXPECT_EQ(platformHardwareLookNs(), gather);
  fakeNow += gather;
  EXPECT_EQ(drain(), "");
  EXPECT_EQ(platformHardwareLookNs(), UINT64_MAX);
  // After it a burst is a burst again.
  fakeNow += 1'000 * ms;
  line.peerSend(std::string(40, 'g'));
  EXPECT_EQ(drain().size(), UartReceivePace::burst);
}

TEST_F(PacedChip, ASerialDeviceIsPacedAtTheProgrammedRateAndAnUnpacedLineNotAtAll) {
  // 300 bit/s as programmed: 33 1/3 ms a character, no floor raises it.
  class SerialDevice : public MemoryLine {
   public:
    uint32_t receivePaceFloor() const override { return 0; }
  } device;
  device.setReceivePaced(true);
  platformSetSerialLine(2, &device);
  out(uartRegLcr, 0x83);
  out(uartRegData, 0x80);
  out(uartRegIer, 0x01);
  out(uartRegLcr, 0x03);
  out(uartRegIer, 0);
  device.peerSend(std::string(20, 't'));
  EXPECT_EQ(drain().size(), UartReceivePace::burst);
  EXPECT_EQ(platformHardwareDueNs(), uartCharacterTimeNs(384, 0x03, 0));
  fakeNow += 33 * ms;
  EXPECT_EQ(drain(), "");
  fakeNow += 1 * ms;
  EXPECT_EQ(drain(), "t");

  MemoryLine unpaced;
  platformSetSerialLine(2, &unpaced);
  unpaced.peerSend(std::string(100, 'u'));
  EXPECT_EQ(drain().size(), 100u);
  platformSetSerialLine(2, &line);
}
}  // namespace
