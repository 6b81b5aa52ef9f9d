/*
 * Checks interrupt priority in two layers: tables of register states go through the pure functions
 * picSelect and picResolve, then one Pic8259 is driven through its ports. The port test is a
 * single sequence, so each expectation depends on the requests, acknowledges and end-of-interrupt
 * commands before it.
 */
#include "platform/pc/pic8259.h"

#include <gtest/gtest.h>

namespace {
struct SelectCase {
  const char* what;
  // Initialized in the order requests, mask, in service; bit n stands for line n, and a set mask
  // bit blocks it.
  PicRegisters pic;
  int expected;
};

TEST(Pic8259Test, SelectsTheHighestUnmaskedRequestAboveTheLinesInService) {
  const SelectCase cases[] = {
      {"nothing requested", {0x00, 0x00, 0x00}, -1},
      {"request masked", {0x10, 0xFF, 0x00}, -1},
      {"request unmasked", {0x10, 0xEF, 0x00}, 4},
      {"line 3 outranks line 4", {0x18, 0x00, 0x00}, 3},
      {"line 3 in service blocks 3 and 4", {0x18, 0x00, 0x08}, -1},
      {"line 3 outranks line 4 in service", {0x18, 0x00, 0x10}, 3},
      {"same line in service", {0x01, 0x00, 0x01}, -1},
      {"masked higher line does not block", {0x81, 0x01, 0x00}, 7},
      {"lowest priority alone", {0x80, 0x7F, 0x00}, 7},
  };
  for (const SelectCase& c : cases) EXPECT_EQ(picSelect(c.pic), c.expected) << c.what;
}

struct ResolveCase {
  const char* what;
  PicRegisters primary;
  PicRegisters secondary;
  int expected;
};

TEST(Pic8259Test, SecondaryLinesReachTheProcessorThroughCascadeLineTwo) {
  const ResolveCase cases[] = {
      {"IRQ 10 with cascade open", {0x00, 0xFB, 0x00}, {0x04, 0xFB, 0x00}, 10},
      {"cascade masked", {0x00, 0xFF, 0x00}, {0x04, 0xFB, 0x00}, -1},
      {"secondary line masked", {0x00, 0xFB, 0x00}, {0x04, 0xFF, 0x00}, -1},
      {"IRQ 1 outranks IRQ 10", {0x02, 0x00, 0x00}, {0x04, 0x00, 0x00}, 1},
      {"IRQ 10 outranks IRQ 3", {0x08, 0x00, 0x00}, {0x04, 0x00, 0x00}, 10},
      {"IRQ 8 outranks IRQ 10", {0x00, 0x00, 0x00}, {0x05, 0x00, 0x00}, 8},
      {"a secondary line in service holds the cascade", {0x00, 0x00, 0x04}, {0x04, 0x00, 0x01}, -1},
      {"IRQ 0 still gets through", {0x01, 0x00, 0x04}, {0x04, 0x00, 0x01}, 0},
      {"a stale primary bit 2 is not a request", {0x04, 0x00, 0x00}, {0x00, 0x00, 0x00}, -1},
  };
  for (const ResolveCase& c : cases) EXPECT_EQ(picResolve(c.primary, c.secondary), c.expected) << c.what;
}

TEST(Pic8259Test, PortsGiveMaskEndOfInterruptAndRegisterReads) {
  Pic8259 pic(0x20, 0x08);
  pic.out(0x21, 0xE7);
  EXPECT_EQ(pic.in(0x21), 0xE7);

  pic.request(3);
  pic.request(4);
  EXPECT_EQ(pic.in(0x20), 0x18);  // IRR is read by default
  // Acknowledging moves a line's bit from requested to in service, so the same 0x18 is then read
  // from the ISR.
  pic.acknowledge(3);
  pic.acknowledge(4);
  pic.out(0x20, picReadIsr);
  EXPECT_EQ(pic.in(0x20), 0x18);

  // Non-specific EOI ends the highest-priority line in service.
  pic.out(0x20, picNonSpecificEoi);
  EXPECT_EQ(pic.regs.isr, 0x10);
  // Leaves 0x08 requested while the ISR empties, so the last read can tell the two registers
  // apart.
  pic.request(3);
  pic.out(0x20, picSpecificEoi + 4);
  EXPECT_EQ(pic.regs.isr, 0x00);
  pic.out(0x20, picReadIrr);
  EXPECT_EQ(pic.in(0x20), 0x08);
  EXPECT_EQ(pic.vectorFor(3), 0x0B);
}
}  // namespace
