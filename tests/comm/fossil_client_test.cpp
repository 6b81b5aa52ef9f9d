/*
 * Checks which registers the FOSSIL client passes to interrupt 14h and how it reads the ones that
 * come back. The fixture's handler copies the incoming registers into calls, then replaces them
 * with answer, so a test sets answer before a call and looks at calls after it. Both are shared by
 * the tests and cleared before each one, and the port is set to 2, which must show up in DX.
 */
#include "comm/fossil_client.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/bios/registers.h"

namespace {
// A FOSSIL driver that records each call and answers as the test says.
std::vector<CpuRegisters> calls;
CpuRegisters answer;

void recordingDriver(CpuRegisters& regs) {
  calls.push_back(regs);
  regs = answer;
}

class FossilClient : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    answer = CpuRegisters{};
    fossilPort = 2;
    platformSetSoftwareInterrupt(0x14, recordingDriver);
  }
  void TearDown() override {
    platformSetSoftwareInterrupt(0x14, nullptr);
    fossilPort = 0;
  }
};

TEST_F(FossilClient, RateBytesFollowTheTableAndWrapAtTheTop) {
  // The rate code is in the top three bits over a fixed 03h: 300 is code 2, so 40h + 03h = 43h.
  // The codes run out after 38400, so 57600 shares 300's byte; a rate outside the table gets
  // 19200's 03h.
  const struct {
    int32_t rate;
    uint8_t al;
  } cases[] = {{300, 0x43},    {600, 0x63},    {1200, 0x83},  {2400, 0xA3},   {4800, 0xC3},  {9600, 0xE3},
               {19200, 0x03},  {38400, 0x23},  {57600, 0x43}, {76800, 0x63},  {115200, 0x83}, {14400, 0x03},
               {28800, 0x03},  {0, 0x03},      {-9600, 0x03}, {9601, 0x03}};
  for (const auto& c : cases) {
    calls.clear();
    fossilSetRate(c.rate);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ah(), 0x00);
    EXPECT_EQ(calls[0].al(), c.al) << c.rate;
    EXPECT_EQ(calls[0].dx, 2);
  }
}

TEST_F(FossilClient, InitialisationNeedsTheWholeSignature) {
  // The near misses are half a signature, one bit off, the bytes swapped, and 0400h, the request
  // come back unchanged.
  const uint16_t answers[] = {0x1954, 0x0054, 0x1900, 0x1955, 0x5419, 0x0400};
  for (uint16_t ax : answers) {
    calls.clear();
    answer.ax = ax;
    EXPECT_EQ(fossilInit(), ax == 0x1954) << std::hex << ax;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ah(), 0x04);
    EXPECT_EQ(calls[0].bx, 0);
    EXPECT_EQ(calls[0].dx, 2);
  }
  // Nobody on interrupt 14h: the registers come back as they went in.
  platformSetSoftwareInterrupt(0x14, nullptr);
  EXPECT_FALSE(fossilInit());
}

TEST_F(FossilClient, ReceiveAsksTheStatusFirstAndCallsReceiveOnlyWhenSomethingWaits) {
  uint8_t ch = 99;
  answer.setAh(0x60);  // output room, nothing in
  EXPECT_FALSE(fossilReceive(ch));
  EXPECT_EQ(ch, 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].ah(), 0x03);

  calls.clear();
  // One answer serves both calls: the status call reads AH, the receive call AL.
  answer.ax = 0x0141;  // input available; the receive call then gives AL
  EXPECT_TRUE(fossilReceive(ch));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].ah(), 0x02);
  EXPECT_EQ(ch, 0x41);
}

TEST_F(FossilClient, StatusBitsGiveCarrierAndWaitingInput) {
  answer.ax = 0x0080;
  EXPECT_TRUE(fossilCarrier());
  EXPECT_FALSE(fossilCharWaiting());
  // Bit 3 of AL is set here and must not pass for carrier, which is bit 7.
  answer.ax = 0x0108;
  EXPECT_FALSE(fossilCarrier());
  EXPECT_TRUE(fossilCharWaiting());
}

TEST_F(FossilClient, EveryOtherCallIsItsFunctionOnThePort) {
  fossilSend('Z');
  fossilDeinit();
  fossilFlushOutput();
  fossilPurgeOutput();
  fossilPurgeInput();
  const uint16_t expected[] = {0x015A, 0x0500, 0x0800, 0x0900, 0x0A00};
  ASSERT_EQ(calls.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(calls[i].ax, expected[i]) << i;
    EXPECT_EQ(calls[i].dx, 2);
  }
}
}  // namespace
