#include "platform/bios/fossil_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/memory_line.h"
#include "platform/pc/pc_hardware.h"

namespace {
class FossilDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    platformResetPcHardware();
    platformSetSerialLine(2, &line);
  }
  void TearDown() override {
    unsetenv("SCRAWLMARK_FOSSIL");
    platformSetSoftwareInterrupt(0x14, nullptr);
    platformResetPcHardware();
  }
  CpuRegisters call(uint16_t ax, uint16_t dx = 1) {
    CpuRegisters regs;
    regs.ax = ax;
    regs.dx = dx;
    platformFossilInterrupt(regs);
    return regs;
  }

  MemoryLine line;
};

TEST_F(FossilDriver, InitialisationAnswersTheSignatureAndRaisesDtr) {
  const CpuRegisters regs = call(0x0400);
  EXPECT_EQ(regs.ax, 0x1954);
  EXPECT_EQ(regs.bl(), 0x1B);
  EXPECT_TRUE(line.dtr());
  EXPECT_TRUE(line.active());
  // A port without a line, or one the driver does not have, gets no answer.
  EXPECT_EQ(call(0x0400, 0).ax, 0x0400);
  EXPECT_EQ(call(0x0400, 4).ax, 0x0400);
}

TEST_F(FossilDriver, RateByteSetsSpeedAndFramingOnTheLine) {
  // The top three bits pick the rate and the low five become the line control value. BAh is 101
  // 11010: 2400 bit/s, so divisor 115200 / 2400 = 48, and line control 1Ah.
  const struct {
    uint8_t al;
    uint16_t divisor;
    uint8_t lineControl;
  } cases[] = {{0xE3, 12, 0x03}, {0x43, 384, 0x03}, {0x03, 6, 0x03}, {0x23, 3, 0x03}, {0xBA, 48, 0x1A}};
  for (const auto& c : cases) {
    call(static_cast<uint16_t>(c.al));
    EXPECT_EQ(line.divisor(), c.divisor) << std::hex << int(c.al);
    EXPECT_EQ(line.lineControl(), c.lineControl) << std::hex << int(c.al);
  }
}

TEST_F(FossilDriver, SendReceiveAndStatusWorkOverTheLine) {
  call(0x0400);
  EXPECT_EQ(call(0x0300).ax, 0x60B8);  // room, empty output; CTS, DSR, DCD
  call(0x0148);
  call(0x0149);
  EXPECT_EQ(line.peerTake(), "HI");
  line.peerSend("k");
  EXPECT_EQ(call(0x0300).ah() & 0x01, 0x01);
  EXPECT_EQ(call(0x0C00).ax, 'k');  // peek leaves it
  EXPECT_EQ(call(0x0200).al(), 'k');
  EXPECT_EQ(call(0x0C00).ax, 0xFFFF);
  line.peerSend("xy");
  call(0x0A00);
  EXPECT_EQ(call(0x0300).ah() & 0x01, 0);
  line.peerHangUp();
  EXPECT_EQ(call(0x0300).al() & 0x80, 0);
  EXPECT_EQ(call(0x0200).ah() & 0x80, 0x80);  // nothing will come: timeout
}

TEST_F(FossilDriver, FlushSendsTheOutputAndPurgeDropsIt) {
  call(0x0400);
  // While the peer is blocked the A stays in the output buffer, so the purge (09h) has something
  // to drop.
  line.setPeerBlocked(true);
  call(0x0141);
  call(0x0900);
  line.setPeerBlocked(false);
  call(0x0142);
  call(0x0800);
  EXPECT_EQ(line.peerTake(), "B");
}

TEST_F(FossilDriver, SettingDecidesWhetherInterrupt14hAnswers) {
  CpuRegisters regs;
  ASSERT_EQ(platformFossilInstall(), "");
  regs.ax = 0x0400;
  regs.dx = 1;
  platformIntr(0x14, regs);
  EXPECT_EQ(regs.ax, 0x1954);

  setenv("SCRAWLMARK_FOSSIL", "absent", 1);
  // Installing again applies the changed variable. An empty string means success, so the unchanged
  // AX below shows an absent driver and not a failed install.
  ASSERT_EQ(platformFossilInstall(), "");
  regs.ax = 0x0400;
  platformIntr(0x14, regs);
  EXPECT_EQ(regs.ax, 0x0400);

  setenv("SCRAWLMARK_FOSSIL", "missing", 1);
  EXPECT_EQ(platformFossilInstall(), "SCRAWLMARK_FOSSIL: unknown setting \"missing\" (use absent or present)");
}
}  // namespace
