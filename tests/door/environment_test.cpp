// Multitasker detection, its report at start-up and the time slices it
// gives away; RIP detection against a caller on an in-memory line.
#include "door/environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "comm/port_layer.h"
#include "comm/uart_driver.h"
#include "door/input.h"
#include "door/startup.h"
#include "platform/host/arguments.h"
#include "support/memory_line.h"
#include "platform/bios/multitasker_bios.h"
#include "platform/pc/pc_hardware.h"
#include "platform/bios/video_bios.h"
#include "support/door_fixture.h"
#include "support/remote_fixture.h"
#include "support/screen_at_exit.h"

namespace {
class EnvironmentTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    guardProgramEnd();
    installPcServices();
  }
  void TearDown() override {
    platformSetMultitaskerEnvironment(platformPlainDos5());
    platformSetArguments(std::vector<std::string>{});
    DoorTest::TearDown();
  }

  // Where a text stands on the local screen (absolute row), or 0.
  static int rowOf(const std::string& text) {
    for (int y = 1; y <= 25; ++y) {
      if (row(y).find(text) != std::string::npos) return y;
    }
    return 0;
  }
};

struct MultitaskerCase {
  const char* name;
  MultitaskerEnvironment environment;
  const char* argument;  // command-line switch, or ""
  uint8_t detected;      // what detection finds
  uint8_t kind;          // what start-up leaves
  const char* message;
  std::vector<MultitaskerCall> detectionCalls;
  TimeSliceCounts slice;  // what one doorTimeSlice calls
};

constexpr MultitaskerCall desqviewTest{0x21, 0x2B01};
constexpr MultitaskerCall windowsTest{0x2F, 0x1600};
constexpr MultitaskerCall dosVersion{0x21, 0x3000};
constexpr MultitaskerCall trueVersion{0x21, 0x3306};

constexpr TimeSliceCounts dosIdleSlice{1, 0, 0, 0, 0};
constexpr TimeSliceCounts multiplexSlice{0, 1, 0, 0, 0};
constexpr TimeSliceCounts desqviewSlice{0, 0, 1, 1, 1};

MultitaskerEnvironment windowsAnswering(uint8_t al) {
  MultitaskerEnvironment e = platformPlainDos5();
  e.windowsMajor = al;
  return e;
}

bool sameCounts(const TimeSliceCounts& a, const TimeSliceCounts& b) {
  return a.dosIdle == b.dosIdle && a.multiplexRelease == b.multiplexRelease && a.desqviewPause == b.desqviewPause &&
         a.desqviewToOwnStack == b.desqviewToOwnStack && a.desqviewToProgramStack == b.desqviewToProgramStack;
}

std::string countsText(const TimeSliceCounts& c) {
  return "28h " + std::to_string(c.dosIdle) + ", 2Fh " + std::to_string(c.multiplexRelease) + ", 15h " +
         std::to_string(c.desqviewToOwnStack) + "/" + std::to_string(c.desqviewPause) + "/" +
         std::to_string(c.desqviewToProgramStack);
}
}  // namespace

// Each environment, from detection through start-up's report to the time
// slice the key wait then gives. Start-up runs for real, on a local log-on.
TEST_F(EnvironmentTest, EachEnvironmentIsDetectedReportedAndGivenItsTimeSlice) {
  const std::vector<MultitaskerCase> cases = {
      {"DESQview", platformDesqview(), "", multitaskerDesqview, multitaskerDesqview, "DESQview Detected",
       {desqviewTest}, desqviewSlice},
      {"Windows 3.x", platformWindows3Enhanced(), "", multitaskerWindows, multitaskerWindows,
       "Windows 3.xx Detected", {desqviewTest, windowsTest}, multiplexSlice},
      {"OS/2 1.x", platformOs2(10), "", multitaskerOs2, multitaskerOs2, "OS/2 Detected",
       {desqviewTest, windowsTest, dosVersion}, multiplexSlice},
      {"OS/2 2.x", platformOs2(20), "", multitaskerOs2, multitaskerOs2, "OS/2 Detected",
       {desqviewTest, windowsTest, dosVersion}, multiplexSlice},
      {"Windows NT (true version 5.50)", platformWindowsNt(), "", multitaskerWindowsNt, multitaskerWindowsNt,
       "Win/NT Detected", {desqviewTest, windowsTest, dosVersion, trueVersion}, multiplexSlice},
      {"DOS 5 with the network switch", platformDos5Network(), "/W", multitaskerDosNetwork, multitaskerDosNetwork,
       "Dos 5.0 with Network Detected", {desqviewTest, windowsTest, dosVersion, trueVersion}, multiplexSlice},
      {"DOS 5 without the switch", platformDos5Network(), "", multitaskerDosNetwork, multitaskerDos5,
       "Dos 5.0+ Detected", {desqviewTest, windowsTest, dosVersion, trueVersion}, dosIdleSlice},
      {"plain DOS 5", platformPlainDos5(), "", multitaskerDosNetwork, multitaskerDos5, "Dos 5.0+ Detected",
       {desqviewTest, windowsTest, dosVersion, trueVersion}, dosIdleSlice},
      {"DOS 4", platformDos4(), "", multitaskerNone, multitaskerNone, "No Multiplexer Detected",
       {desqviewTest, windowsTest, dosVersion}, dosIdleSlice},
      {"1600h answering 01h is no Windows", windowsAnswering(0x01), "", multitaskerDosNetwork, multitaskerDos5,
       "Dos 5.0+ Detected", {desqviewTest, windowsTest, dosVersion, trueVersion}, dosIdleSlice},
      {"1600h answering 80h is no Windows", windowsAnswering(0x80), "", multitaskerDosNetwork, multitaskerDos5,
       "Dos 5.0+ Detected", {desqviewTest, windowsTest, dosVersion, trueVersion}, dosIdleSlice},
      {"1600h answering FFh is no Windows", windowsAnswering(0xFF), "", multitaskerDosNetwork, multitaskerDos5,
       "Dos 5.0+ Detected", {desqviewTest, windowsTest, dosVersion, trueVersion}, dosIdleSlice},
  };
  dir.write("Scrawlmk.ctl", dosLines({"BBSTYPE LOCAL"}));
  for (const MultitaskerCase& c : cases) {
    SCOPED_TRACE(c.name);
    doorResetSession();
    door.programName = "Scrawlmark 1.0";
    platformScreen().reset();
    resetProgramEnd();
    guardProgramEnd();
    platformClearKeys();
    platformSetArguments(c.argument[0] ? std::vector<std::string>{"scrawlmark", c.argument}
                                       : std::vector<std::string>{"scrawlmark"});
    platformSetMultitaskerEnvironment(c.environment);

    detectMultitasker();
    EXPECT_EQ(door.multitasker, c.detected);
    EXPECT_EQ(platformMultitaskerCalls(), c.detectionCalls);

    type("\r");  // the local log-on: the sysop's own name
    platformSetMultitaskerEnvironment(c.environment);
    startDoor("Scrawlmk.ctl");
    EXPECT_EQ(door.multitasker, c.kind);
    const int y = rowOf(c.message);
    ASSERT_NE(y, 0) << "message not shown";
    EXPECT_EQ(row(y).find(c.message), 0u);
    EXPECT_EQ(attrAt(1, y), 0x02) << "the report is green on black";
    EXPECT_EQ(platformScreen().whereY(), y + 1) << "a line end follows the message";
    // The report gives one time slice in the environment's way, as does
    // every later slice.
    EXPECT_TRUE(sameCounts(platformTimeSliceCounts(), c.slice)) << countsText(platformTimeSliceCounts());
    platformSetMultitaskerEnvironment(c.environment);
    doorTimeSlice();
    EXPECT_TRUE(sameCounts(platformTimeSliceCounts(), c.slice)) << countsText(platformTimeSliceCounts());
  }
}

TEST_F(EnvironmentTest, UnknownKindsAreReportedAsNoneAndIdleThroughDos) {
  for (uint8_t kind : {uint8_t{multitaskerNone}, uint8_t{7}, uint8_t{200}}) {
    platformScreen().reset();
    platformSetMultitaskerEnvironment(platformPlainDos5());
    door.multitasker = kind;
    doorReportMultitasker();
    EXPECT_EQ(row(1).substr(0, 23), "No Multiplexer Detected") << int(kind);
    EXPECT_TRUE(sameCounts(platformTimeSliceCounts(), dosIdleSlice)) << int(kind);
  }
}

// The DESQview pause is three calls in one order: onto DESQview's stack,
// pause, back.
TEST_F(EnvironmentTest, DesqviewPauseSwitchesStacksAroundThePause) {
  platformSetMultitaskerEnvironment(platformDesqview());
  door.multitasker = multitaskerDesqview;
  doorTimeSlice();
  const std::vector<MultitaskerCall> expected = {{0x15, 0x101A}, {0x15, 0x1000}, {0x15, 0x1025}};
  EXPECT_EQ(platformMultitaskerCalls(), expected);
}

TEST_F(EnvironmentTest, LocalSessionSkipsRipDetectionSilently) {
  door.localMode = true;
  EXPECT_FALSE(doorDetectRip());
  EXPECT_EQ(row(1), std::string(80, ' '));
  EXPECT_EQ(clock.monotonicMs(), 0u) << "no waiting";
}

namespace {
// A caller on COM1 through the built-in UART driver; the far side of its
// line is memory the test writes and reads.
class RipTest : public EnvironmentTest {
 protected:
  void SetUp() override {
    EnvironmentTest::SetUp();
    connectCallerOnCom1(line);
    ASSERT_TRUE(comOpenOk);
    door.multitasker = multitaskerDos5;
    line.peerTake();
  }
  void TearDown() override {
    disconnectCallerOnCom1();
    EnvironmentTest::TearDown();
  }

  // What the caller has received so far.
  std::string received() {
    comDrainOutput();
    return line.peerTake();
  }
  // Bytes still waiting in the serial input after the test.
  std::string leftOver() {
    platformIdle(0);
    std::string s;
    uint8_t c = 0;
    while (doorReadRemoteKey(c)) s.push_back(static_cast<char>(c));
    return s;
  }

  MemoryLine line;
};
}  // namespace

TEST_F(RipTest, TerminalAnsweringRipIsDetected) {
  line.peerSend("RIPSCRIP015400\r\nxy");
  EXPECT_TRUE(doorDetectRip());
  EXPECT_TRUE(door.lastKeyRemote);
  // The query goes out after the black text colour and a line end, and a
  // line end follows the test.
  EXPECT_EQ(received(), "\x1b[0;30m\r\n\x1b[!\r\n");
  EXPECT_NE(row(2).find("Checking for RIP"), std::string::npos);
  EXPECT_EQ(row(3).substr(0, 12), "Rip Detected");
  // Fourteen bytes end the listening; the next one is dropped, the rest
  // reach the key wait later.
  EXPECT_EQ(leftOver(), "\nxy");
  // Listening stopped at the fourteenth byte, long before 667 polls.
  EXPECT_LT(clock.monotonicMs(), 222u + 100u);
}

TEST_F(RipTest, OtherAnswersAndSilenceAreNoRip) {
  struct Case {
    const char* name;
    std::string reply;
    std::string leftOver;
    uint64_t minMs, maxMs;  // time spent: the 222 ms wait plus 2 ms per poll
  };
  const std::vector<Case> cases = {
      // Fourteen bytes end the listening early; nothing is dropped.
      {"long other answer", "ANSI-TERMINAL-VT102", "VT102", 222 + 2 * 14, 222 + 2 * 20},
      // A short answer leaves the test listening for all 667 polls.
      {"short other answer", "RI", "", 222 + 2 * 667, 222 + 2 * 667},
      {"silence", "", "", 222 + 2 * 667, 222 + 2 * 667},
      {"RIP later in the answer", "xRIPSCRIP015400", "0", 222 + 2 * 14, 222 + 2 * 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platformScreen().reset();
    clock.set(12, 0, 0);
    platformSetMultitaskerEnvironment(platformPlainDos5());
    line.peerSend(c.reply);
    EXPECT_FALSE(doorDetectRip());
    EXPECT_EQ(received(), "\x1b[0;30m\r\n\x1b[!\r\n");
    EXPECT_EQ(rowOf("Rip Detected"), 0);
    EXPECT_GE(clock.monotonicMs(), c.minMs);
    EXPECT_LE(clock.monotonicMs(), c.maxMs);
    EXPECT_EQ(leftOver(), c.leftOver);
  }
}

TEST_F(RipTest, SilenceGivesATimeSliceEveryFiftyEmptyPolls) {
  EXPECT_FALSE(doorDetectRip());
  // Polls 50, 100, ... 650 of the 667.
  EXPECT_EQ(platformTimeSliceCounts().dosIdle, 13u);
}

TEST_F(RipTest, NulBytesInTheAnswerAreNotCollected) {
  line.peerSend(std::string("\0RIP\0SCRIP015400", 16));
  EXPECT_TRUE(doorDetectRip());
  EXPECT_EQ(leftOver(), "");
}
