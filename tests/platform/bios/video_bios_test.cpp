// The video BIOS and equipment list answers that the console relies on.
#include "platform/bios/video_bios.h"

#include <gtest/gtest.h>

#include "platform/bios/registers.h"
#include "platform/terminal/screen.h"

class VideoBiosTest : public ::testing::Test {
 protected:
  // The screen and the video configuration live outside the fixture and outlast a test, so the
  // screen is reset before a test and the default configuration put back after it.
  void SetUp() override {
    platformScreen().reset();
    platformVideoBiosInstall();
  }
  void TearDown() override { platformSetVideoBiosConfig(VideoBiosConfig{}); }
};

TEST_F(VideoBiosTest, GetAndSetVideoMode) {
  CpuRegisters regs;
  regs.ax = 0x0F00;
  platformIntr(0x10, regs);
  EXPECT_EQ(regs.al(), 3);
  EXPECT_EQ(regs.ah(), 80);
  EXPECT_EQ(regs.bh(), 0);

  regs = CpuRegisters{};
  regs.ax = 0x0007;
  platformIntr(0x10, regs);
  EXPECT_EQ(platformScreen().videoMode(), 7);
  // Asking for the mode with AH=0Fh does not count as a set, so the count is 1 here.
  EXPECT_EQ(platformScreen().videoModeSets(), 1);

  regs = CpuRegisters{};
  regs.ax = 0x0083;  // mode 3, keep the screen: the flag is not part of the mode
  platformIntr(0x10, regs);
  EXPECT_EQ(platformScreen().videoMode(), 3);

  regs = CpuRegisters{};
  regs.ax = 0x0F00;
  platformIntr(0x10, regs);
  EXPECT_EQ(regs.al(), 3);
}

TEST_F(VideoBiosTest, WithoutAnEgaTheEgaAndFontCallsChangeNothing) {
  platformSetVideoBiosConfig(platformVideoCga());
  // Both calls must leave the registers as they went in, which is how a caller learns that no EGA
  // answered.
  for (uint16_t ax : {uint16_t(0x1200), uint16_t(0x1130)}) {
    CpuRegisters regs;
    regs.ax = ax;
    regs.bx = 0x0010;
    regs.cx = 0x1234;
    regs.dx = 0x5678;
    platformIntr(0x10, regs);
    EXPECT_EQ(regs.ax, ax);
    EXPECT_EQ(regs.bx, 0x0010);
    EXPECT_EQ(regs.cx, 0x1234);
    EXPECT_EQ(regs.dx, 0x5678);
  }
  CpuRegisters regs;
  platformIntr(0x11, regs);
  // Bits 4 and 5 of the equipment word give the initial video mode; monochrome would be 0x30.
  EXPECT_EQ(regs.ax & 0x30, 0x20);  // 80 x 25 colour
}

TEST_F(VideoBiosTest, EgaInformationAndFontHeight) {
  platformSetVideoBiosConfig(platformVideoEgaMono(14));
  CpuRegisters regs;
  regs.ax = 0x1200;
  regs.bx = 0x0010;
  platformIntr(0x10, regs);
  // BH is 1 for a monochrome display, 0 for colour.
  EXPECT_EQ(regs.bh(), 1);
  EXPECT_NE(regs.bx, 0x0010);

  regs = CpuRegisters{};
  regs.ax = 0x1130;
  platformIntr(0x10, regs);
  // CX returns the character height in scan lines, here the 14 passed to the configuration.
  EXPECT_EQ(regs.cx, 14);
}
