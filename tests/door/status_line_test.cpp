// The sysop's status row and the time limit, against a clock the test sets.
#include "door/status_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/video_adapter.h"
#include "door/environment.h"
#include "door/input.h"
#include "door/startup.h"
#include "platform/host/idle.h"
#include "platform/bios/multitasker_bios.h"
#include "platform/bios/video_bios.h"
#include "support/door_fixture.h"
#include "support/screen_at_exit.h"

namespace {
constexpr uint8_t statusAttr = 0x17;  // light grey on blue


class StatusLineTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    guardProgramEnd();
    installPcServices();
    platformSetVideoBiosConfig(VideoBiosConfig{});
    door.multitasker = multitaskerDos5;
    showStatusRow();
    door.minutesLeft = 60;
    startAt(12, 0, 0);
  }
  void TearDown() override {
    platformSetVideoBiosConfig(VideoBiosConfig{});
    DoorTest::TearDown();
  }

  // The door started at this time of day.
  void startAt(uint16_t h, uint16_t m, uint16_t s) {
    clock.set(h, m, s);
    door.startMs = clock.monotonicMs();
  }
  static std::string status() { return row(25); }
  // The characters of row 25 from a column on.
  static std::string statusFrom(int column, std::size_t count) { return status().substr(column - 1, count); }
};

// Stands for the time that passes while the door waits: each time slice
// the door gives away moves the clock on, and after a given number of them
// the sysop presses a key.
class PassingTime : public IdleSource {
 public:
  PassingTime(TestClock& clock, uint32_t msPerSlice, int keyAfter, uint8_t key)
      : clock_(clock), msPerSlice_(msPerSlice), keyAfter_(keyAfter), key_(key) {
    platformAddIdleSource(this);
  }
  ~PassingTime() override { platformRemoveIdleSource(this); }
  void service() override {
    clock_.advance(msPerSlice_);
    if (++slices_ == keyAfter_) platformPushKey(key_);
  }
  int slices() const { return slices_; }

 private:
  TestClock& clock_;
  uint32_t msPerSlice_;
  int keyAfter_;
  uint8_t key_;
  int slices_ = 0;
};
}  // namespace

TEST(DoorElapsedTest, WholeHoursMinutesAndSecondsBetweenTwoReadings) {
  struct Case {
    uint64_t now, start;
    uint16_t hours, minutes, seconds;
  };
  const Case cases[] = {
      {1'185'000, 0, 0, 19, 45},
      {5'000, 5'000, 0, 0, 0},
      {5'999, 5'000, 0, 0, 0},  // a second counts once it is complete
      {5'401'000 + 59'999, 1'000, 1, 30, 59},
      {86'400'000 + 3'723'000, 0, 25, 2, 3},  // a call longer than a day
      {1'000, 2'000, 0, 0, 0},                // never less than nothing
  };
  for (const Case& c : cases) {
    uint16_t h = 99, m = 99, s = 99;
    doorElapsed(c.now, c.start, h, m, s);
    EXPECT_EQ(h, c.hours) << c.now << " - " << c.start;
    EXPECT_EQ(m, c.minutes) << c.now << " - " << c.start;
    EXPECT_EQ(s, c.seconds) << c.now << " - " << c.start;
  }
}

TEST_F(StatusLineTest, RowAfterMidnightShowsNameProgramAndTimeLeft) {
  startAt(23, 50, 30);
  clock.advance((19 * 60 + 45) * 1000);
  ASSERT_EQ(clock.timeOfDay().hour, 0);
  EXPECT_EQ(doorTimeLeft(), 41);

  // The session's own state, which the refresh must leave as it was.
  platformScreen().setTextColor(14);
  door.localFore = 14;
  door.localBack = 0;
  platformScreen().gotoXY(7, 3);
  doorUpdateStatus();

  EXPECT_EQ(statusFrom(1, 13), "ORLAN VESKER ");
  EXPECT_EQ(statusFrom(29, 24), "Scrawlmark 1.0 - Node 1 ");
  EXPECT_EQ(statusFrom(28, 1), " ");
  EXPECT_EQ(statusFrom(74, 7), "40:15  ");
  for (int x = 1; x <= 80; ++x) EXPECT_EQ(attrAt(x, 25), statusAttr) << "column " << x;

  ScreenModel& screen = platformScreen();
  EXPECT_EQ(screen.windowTop(), 1);
  EXPECT_EQ(screen.windowBottom(), 24);
  EXPECT_EQ(screen.whereX(), 7);
  EXPECT_EQ(screen.whereY(), 3);
  EXPECT_EQ(screen.attribute(), 0x0E);
  EXPECT_EQ(door.localFore, 14);
  EXPECT_EQ(door.localBack, 0);
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_FALSE(door.redrawStatus);
}

TEST_F(StatusLineTest, SecondsCountDownFromSixtyWithinEachMinute) {
  struct Case {
    uint32_t elapsedSeconds;
    int16_t timeAdjust;
    const char* shown;
  };
  const Case cases[] = {
      {0, 0, "59:60"},   {1, 0, "59:59"},    {51, 0, "59:09"}, {59, 0, "59:01"},
      {60, 0, "58:60"},  {300, 0, "54:60"},  {3599, 0, "0:01"}, {0, 5, "64:60"},
      {0, -10, "49:60"}, {125, 40, "97:55"},
  };
  for (const Case& c : cases) {
    startAt(12, 0, 0);
    clock.advance(c.elapsedSeconds * 1000);
    door.timeAdjust = c.timeAdjust;
    doorUpdateStatus();
    EXPECT_EQ(statusFrom(74, 7), std::string(c.shown) + std::string(7 - std::string(c.shown).size(), ' '))
        << c.elapsedSeconds << " s elapsed, adjusted by " << c.timeAdjust;
  }
}

// The caller's time is counted by the monotonic clock: summer time
// beginning (02:00 becomes 03:00) or ending, or the clock set forward or
// back by hand, gives the caller no time and takes none.
TEST_F(StatusLineTest, TimeOfDayJumpsNeitherGiveNorTakeTime) {
  struct Case {
    const char* what;
    int64_t shiftMs;
  };
  constexpr int64_t hourMs = 3600 * 1000;
  const Case cases[] = {
      {"summer time begins", hourMs},
      {"summer time ends", -hourMs},
      {"clock set 3 h forward", 3 * hourMs},
      {"clock set 3 h back", -3 * hourMs},
  };
  for (const Case& c : cases) {
    for (int16_t minutes : {30, 60, 90}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(minutes) + " minutes");
      door.minutesLeft = minutes;
      startAt(1, 59, 56);
      clock.advance(4000);
      doorUpdateStatus();
      EXPECT_EQ(statusFrom(74, 5), std::to_string(minutes - 1) + ":56");
      clock.shiftTimeOfDay(c.shiftMs);
      clock.advance(9000);
      EXPECT_EQ(doorTimeLeft(), minutes);
      doorUpdateStatus();  // would end the door if the hour counted
      EXPECT_EQ(statusFrom(74, 5), std::to_string(minutes - 1) + ":47");
    }
  }
}

// The time field is cleared before each refresh, and a four-digit figure
// reaches the last column without scrolling the screen.
TEST_F(StatusLineTest, TimeFieldIsRewrittenInPlace) {
  platformScreen().gotoXY(1, 24);
  platformScreen().write("bottom row of the session");
  door.minutesLeft = 1009;
  doorUpdateStatus();
  EXPECT_EQ(statusFrom(74, 7), "1008:60");
  EXPECT_EQ(row(24).substr(0, 25), "bottom row of the session");
  EXPECT_EQ(statusFrom(1, 12), "ORLAN VESKER");

  door.minutesLeft = 60;
  doorUpdateStatus();
  EXPECT_EQ(statusFrom(74, 7), "59:60  ");
  EXPECT_EQ(row(24).substr(0, 25), "bottom row of the session");
}

TEST_F(StatusLineTest, NameAndProgramAreDrawnOnlyWhenAskedFor) {
  doorUpdateStatus();
  door.userFirstName = "SOMEONE";
  door.nodeNumber = 12;
  clock.advance(1000);
  doorUpdateStatus();
  EXPECT_EQ(statusFrom(1, 13), "ORLAN VESKER ");
  EXPECT_EQ(statusFrom(74, 5), "59:59");

  door.redrawStatus = true;
  doorUpdateStatus();
  EXPECT_EQ(statusFrom(1, 20), "SOMEONE VESKER      ");
  // 24 characters: column 40 - 12.
  EXPECT_EQ(statusFrom(28, 25), "Scrawlmark 1.0 - Node 12 ");
}

TEST_F(StatusLineTest, MonochromeMonitorKeepsTheScreensColours) {
  door.colorMonitor = 0;
  platformScreen().setAttribute(0x07);
  doorUpdateStatus();
  EXPECT_EQ(statusFrom(1, 5), "ORLAN");
  for (int x = 1; x <= 80; ++x) EXPECT_EQ(attrAt(x, 25), 0x07) << "column " << x;
}

// The status colours come from the control file.
TEST_F(StatusLineTest, RowIsDrawnInTheConfiguredColours) {
  door.statusFore = 14;
  door.statusBack = 4;
  doorUpdateStatus();
  for (int x : {1, 29, 74, 80}) EXPECT_EQ(attrAt(x, 25), 0x4E) << "column " << x;
}

// The cursor is hidden while the row is drawn and comes back as the
// adapter's underline; with the local display off it stays hidden.
TEST_F(StatusLineTest, CursorComesBackAsTheAdaptersUnderline) {
  struct Case {
    const char* name;
    VideoBiosConfig adapter;
    uint8_t localDisplayOff;
    bool visible;
    uint8_t start, end;
  };
  const Case cases[] = {
      {"VGA", platformVideoVga(16), 0, true, 14, 15},
      {"VGA, 50 lines", platformVideoVga(8), 0, true, 6, 7},
      {"EGA", platformVideoEgaColor(14), 0, true, 12, 13},
      {"monochrome adapter", platformVideoMonochromeAdapter(), 0, true, 12, 13},
      {"CGA", platformVideoCga(), 0, true, 6, 7},
      {"local display off", platformVideoVga(16), 1, false, 0x20, 0x00},
  };
  for (const Case& c : cases) {
    platformSetVideoBiosConfig(c.adapter);
    door.localDisplayOff = c.localDisplayOff;
    platformScreen().setCursorShape(0, 7);  // a block, which the door never sets
    doorUpdateStatus();
    EXPECT_EQ(platformScreen().cursorVisible(), c.visible) << c.name;
    EXPECT_EQ(platformScreen().cursorStart(), c.start) << c.name;
    EXPECT_EQ(platformScreen().cursorEnd(), c.end) << c.name;
  }
}

TEST_F(StatusLineTest, ExitProcedureShowsTheNormalCursor) {
  platformSetVideoBiosConfig(platformVideoEgaColor(14));
  hideCursor();
  ASSERT_FALSE(platformScreen().cursorVisible());
  doorExitProc();
  EXPECT_EQ(platformScreen().cursorStart(), 12);
  EXPECT_EQ(platformScreen().cursorEnd(), 13);
}

TEST_F(StatusLineTest, TimeUpEndsTheDoorWithExitCodeZero) {
  clock.advance(60 * 1000);  // the one minute is used up
  door.minutesLeft = 1;
  EXPECT_EQ(doorTimeLeft(), 0);
  EXPECT_EXIT(endOf([] { doorUpdateStatus(); }), ::testing::ExitedWithCode(0), "");
  // A minute is used up only when it is complete.
  startAt(12, 0, 0);
  clock.advance(59 * 1000);
  EXPECT_EQ(doorTimeLeft(), 1);
  doorUpdateStatus();
  EXPECT_EQ(statusFrom(74, 4), "0:01");
}

// The key wait refreshes the row in its first pass and then every 1001
// passes; a time slice is given every 100 passes without a key.
TEST_F(StatusLineTest, KeyWaitRefreshesTheRowAsTheClockMoves) {
  // Besides every 1001 passes, the wait refreshes the row after a time slice
  // in which the clock's second moved: a slice may sleep half a second, so
  // the passes alone would let the row and the time limit fall seconds
  // behind.
  struct Case {
    uint32_t msPerSlice;
    const char* shown;  // after 15 slices
  };
  const Case cases[] = {
      {1000, "59:45"},  // every slice a new second; the passes alone would show 59:50
      {300, "59:56"},   // 4.5 s on
      {0, "59:60"},     // the clock stands still: only the first pass draws
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msPerSlice);
    startAt(12, 0, 0);
    PassingTime time(clock, c.msPerSlice, 15, 'k');
    uint8_t key = 0;
    doorWaitKey(key);
    EXPECT_EQ(key, 'k');
    EXPECT_EQ(time.slices(), 15);
    EXPECT_EQ(statusFrom(74, 5), c.shown);
  }
}

TEST_F(StatusLineTest, StatusLineOffNeverDrawsNorEndsTheDoor) {
  door.statusLineOn = 0;
  door.minutesLeft = 1;
  // Far past the limit by the time the key comes.
  PassingTime time(clock, 60 * 1000, 25, 'k');
  uint8_t key = 0;
  doorWaitKey(key);
  EXPECT_EQ(key, 'k');
  EXPECT_LT(doorTimeLeft(), 1);
  EXPECT_EQ(status(), std::string(80, ' '));
  EXPECT_EQ(attrAt(1, 25), 0x07);
}

TEST_F(StatusLineTest, KeyWaitEndsTheDoorWhenTheTimeRunsOut) {
  door.minutesLeft = 2;
  // The second minute is complete at the 20th slice; the refresh after it
  // ends the door.
  PassingTime time(clock, 6000, 1000, 'k');
  uint8_t key = 0;
  EXPECT_EXIT(endOf([&] { doorWaitKey(key); }), ::testing::ExitedWithCode(0), "");
}
