// When the caller's line writes out what the door sent during a key wait:
// at once when the wait finds no key (an echo must not wait for the first
// time slice), and not at all while typed-ahead keys keep coming (the
// output then gathers into one large write).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "comm/port_layer.h"
#include "comm/uart_driver.h"
#include "door/environment.h"
#include "door/input.h"
#include "door/session.h"
#include "platform/host/idle.h"
#include "platform/terminal/keyboard.h"
#include "support/memory_line.h"
#include "platform/bios/multitasker_bios.h"
#include "platform/pc/pc_hardware.h"
#include "support/door_fixture.h"
#include "support/remote_fixture.h"

namespace {
// A caller's line that notes every write to its far side, with the number
// of time slices the door had given up when it was made.
class WatchedLine : public MemoryLine {
 public:
  std::vector<std::pair<std::string, uint32_t>> writes;

 protected:
  bool writeFarSide(std::vector<uint8_t>& out) override {
    if (!out.empty()) writes.emplace_back(std::string(out.begin(), out.end()), platformTimeSliceCounts().dosIdle);
    return MemoryLine::writeFarSide(out);
  }
};

// Presses Enter on the local keyboard when the door first gives up its
// time slice, so that a line input ends without a key typed ahead.
class EnterAtFirstSlice : public IdleSource {
 public:
  void service() override {
    if (!pressed_) platformPushKey(13);
    pressed_ = true;
  }

 private:
  bool pressed_ = false;
};

class KeyWaitFlushTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    platformMultitaskerInstall();
    platformSetMultitaskerEnvironment(platformPlainDos5());
    door.multitasker = multitaskerNone;  // releases through int 28h, counted as dosIdle
    connectCallerOnCom1(line);
  }
  void TearDown() override {
    disconnectCallerOnCom1();
    platformSetMultitaskerEnvironment(platformPlainDos5());
    DoorTest::TearDown();
  }

  WatchedLine line;
};
}  // namespace

TEST_F(KeyWaitFlushTest, AnEchoLeavesBeforeTheWaitGivesUpItsFirstSlice) {
  EnterAtFirstSlice enter;
  platformAddIdleSource(&enter);
  line.peerSend("a");
  std::string typed;
  doorInputLine(typed);
  platformRemoveIdleSource(&enter);
  EXPECT_EQ(typed, "a");
  ASSERT_FALSE(line.writes.empty());
  EXPECT_EQ(line.writes[0].first, "a");
  EXPECT_EQ(line.writes[0].second, 0u) << "the echo waited for a time slice";
}

TEST_F(KeyWaitFlushTest, TypedAheadKeysAreEchoedInOneWrite) {
  line.peerSend("abc\bd\r");
  std::string typed;
  doorInputLine(typed);
  EXPECT_EQ(typed, "abd");
  EXPECT_TRUE(line.writes.empty()) << "written while keys were waiting: " << line.writes[0].first;
  // What is still in the driver's ring and the chip goes out too.
  comDrainOutput();
  platformFlushAll();
  ASSERT_EQ(line.writes.size(), 1u);
  EXPECT_EQ(line.writes[0].first, "abc\b \bd\r\n");
}
