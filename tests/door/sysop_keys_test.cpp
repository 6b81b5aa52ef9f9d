// The sysop's function keys, as the key wait hands them over.
#include "door/sysop_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "comm/port_layer.h"
#include "comm/uart_driver.h"
#include "door/environment.h"
#include "door/input.h"
#include "door/status_line.h"
#include "support/memory_line.h"
#include "platform/bios/multitasker_bios.h"
#include "platform/pc/pc_hardware.h"
#include "platform/bios/video_bios.h"
#include "support/door_fixture.h"
#include "support/remote_fixture.h"
#include "support/screen_at_exit.h"

namespace {

constexpr const char* ejectMessage = "The SYSOP has terminated the game and is returning you to the BBS!";

class SysopKeysTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    guardProgramEnd();
    installPcServices();
    door.multitasker = multitaskerDos5;
    showStatusRow();
    door.minutesLeft = 60;
  }

  static uint8_t press(uint8_t scanCode) {
    uint8_t key = scanCode;
    doorSysopKey(key);
    return key;
  }
  // One key wait in which the sysop presses a function key and then types k.
  static uint8_t waitAfter(uint8_t scanCode) {
    platformPushExtendedKey(scanCode);
    type("k");
    uint8_t key = 0;
    doorGetKey(key);
    return key;
  }
  static std::string status() { return row(25); }
};

std::string helpLine() {
  const char bar = static_cast<char>(179);
  return std::string(" F1=Help Toggel ") + bar + " F2=Chat " + bar + " F7=+5Min " + bar + " F8=-5Min " + bar +
         " F10=Eject " + bar;
}
}  // namespace

TEST_F(SysopKeysTest, FunctionKeysComeBackAsNothing) {
  // Every extended key ends as 0, which the wait ignores; the key typed
  // after it is what the wait returns.
  for (uint8_t scan : {scanF1, scanF3, scanF4, scanF5, scanF6, scanF7, scanF8, scanF9, scanUp, scanDelete}) {
    EXPECT_EQ(waitAfter(scan), 'k') << int(scan);
  }
}

TEST_F(SysopKeysTest, UnusedFunctionKeysAndOtherExtendedKeysChangeNothing) {
  door.statusLineOn = 0;
  const std::vector<uint8_t> scans = {scanF3, scanF4, scanF5, scanF6, scanF9, scanUp, scanHome,
                                      scanPageDown, 58, 69, 0x85 /* F11 */, 0x86 /* F12 */, 0, 255};
  const std::string blank(80, ' ');
  for (uint8_t scan : scans) {
    EXPECT_EQ(press(scan), 0) << int(scan);
    EXPECT_EQ(waitAfter(scan), 'k') << int(scan);
    EXPECT_EQ(door.timeAdjust, 0) << int(scan);
    EXPECT_FALSE(door.helpToggle) << int(scan);
    EXPECT_FALSE(door.inChat) << int(scan);
    for (int y = 1; y <= 25; ++y) EXPECT_EQ(row(y), blank) << int(scan) << " row " << y;
  }
}

TEST_F(SysopKeysTest, F7AndF8GiveAndTakeFiveMinutesWithoutLimit) {
  EXPECT_EQ(press(scanF7), 0);
  EXPECT_EQ(door.timeAdjust, 5);
  EXPECT_EQ(doorTimeLeft(), 65);
  for (int i = 0; i < 3; ++i) press(scanF8);
  EXPECT_EQ(door.timeAdjust, -10);
  EXPECT_EQ(doorTimeLeft(), 50);
  // Through the key wait, and shown at its next refresh.
  EXPECT_EQ(waitAfter(scanF7), 'k');
  EXPECT_EQ(door.timeAdjust, -5);
  EXPECT_EQ(status().substr(73, 5), "54:60");
  door.timeAdjust = 0;
  for (int i = 0; i < 20; ++i) press(scanF7);
  EXPECT_EQ(door.timeAdjust, 100);
}

TEST_F(SysopKeysTest, TakingTheLastMinutesEndsTheDoorAtTheNextRefresh) {
  door.minutesLeft = 5;
  press(scanF8);
  EXPECT_EQ(doorTimeLeft(), 0);
  // The wait's first pass refreshes the status row, which ends the door
  // before the key is returned.
  type("k");
  uint8_t key = 0;
  EXPECT_EXIT(endOf([&] { doorGetKey(key); }), ::testing::ExitedWithCode(0), "");
}

TEST_F(SysopKeysTest, F1ShowsTheHelpLineAndEverySecondPressBringsTheNameBack) {
  doorUpdateStatus();
  ASSERT_EQ(status().substr(0, 5), "ORLAN");
  platformScreen().gotoXY(9, 4);

  EXPECT_EQ(press(scanF1), 0);
  EXPECT_EQ(status().substr(0, 61), helpLine());
  // The whole row is cleared for the help; the next refresh puts the time
  // left back beside it.
  EXPECT_EQ(status().substr(61), std::string(19, ' '));
  for (int x = 1; x <= 80; ++x) EXPECT_EQ(attrAt(x, 25), 0x17) << "column " << x;
  EXPECT_EQ(platformScreen().whereX(), 9);
  EXPECT_EQ(platformScreen().whereY(), 4);
  EXPECT_TRUE(platformScreen().cursorVisible());
  EXPECT_TRUE(door.helpToggle);

  // Refreshes keep the help while it is toggled on.
  clock.advance(1000);
  doorUpdateStatus();
  EXPECT_EQ(status().substr(0, 61), helpLine());
  EXPECT_EQ(status().substr(61, 12), std::string(12, ' '));
  EXPECT_EQ(status().substr(73, 5), "59:59");

  // The second press draws the help again; the next refresh puts the name
  // and program back.
  press(scanF1);
  EXPECT_EQ(status().substr(0, 61), helpLine());
  EXPECT_FALSE(door.helpToggle);
  EXPECT_TRUE(door.redrawStatus);
  doorUpdateStatus();
  EXPECT_EQ(status().substr(0, 28), "ORLAN VESKER" + std::string(16, ' '));
  EXPECT_EQ(status().substr(28, 23), "Scrawlmark 1.0 - Node 1");

  // And the cycle starts again.
  press(scanF1);
  EXPECT_TRUE(door.helpToggle);
  doorUpdateStatus();
  EXPECT_EQ(status().substr(0, 61), helpLine());
}

TEST_F(SysopKeysTest, F10EjectsTheCallerWithExitCodeZero) {
  platformScreen().gotoXY(1, 5);
  platformPushExtendedKey(scanF10);
  uint8_t key = 0;
  // Two line ends, then the message in white on black, from column 1.
  EXPECT_EXIT(endOf([&] { doorGetKey(key); }), ::testing::ExitedWithCode(0),
              " 7\\|The SYSOP has terminated the game and is returning you to the BBS! .*attribute 0F");
}

namespace {
// A caller on COM1 through the built-in UART driver, on an in-memory line.
class RemoteSysopKeysTest : public SysopKeysTest {
 protected:
  void SetUp() override {
    SysopKeysTest::SetUp();
    connectCallerOnCom1(line);
    ASSERT_TRUE(comOpenOk);
    line.peerTake();
    screenAtExit::callerLine = &line;
  }
  void TearDown() override {
    screenAtExit::callerLine = nullptr;
    disconnectCallerOnCom1();
    SysopKeysTest::TearDown();
  }
  MemoryLine line;
};
}  // namespace

TEST_F(RemoteSysopKeysTest, CallerSeesTheEjectMessage) {
  platformPushExtendedKey(scanF10);
  uint8_t key = 0;
  EXPECT_EXIT(endOf([&] { doorGetKey(key); }), ::testing::ExitedWithCode(0),
              std::string("caller\\|<13><10><13><10><27>\\[1;37m") + ejectMessage + "\\|");
}

// When the time is up the caller gets a line end and nothing more.
TEST_F(RemoteSysopKeysTest, CallerGetsALineEndWhenTheTimeIsUp) {
  door.minutesLeft = 5;
  platformPushExtendedKey(scanF8);
  uint8_t key = 0;
  EXPECT_EXIT(endOf([&] { doorGetKey(key); }), ::testing::ExitedWithCode(0), "caller\\|<13><10>\\|");
}

// The status row and the help line are the sysop's alone.
TEST_F(RemoteSysopKeysTest, CallerNeverSeesTheStatusRowOrTheHelp) {
  doorUpdateStatus();
  EXPECT_EQ(waitAfter(scanF1), 'k');
  EXPECT_EQ(waitAfter(scanF7), 'k');
  EXPECT_EQ(status().substr(0, 61), helpLine());
  comDrainOutput();
  EXPECT_EQ(line.peerTake(), "");
}
