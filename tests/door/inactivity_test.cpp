#include "door/inactivity.h"

#include <gtest/gtest.h>

#include "door/input.h"
#include "platform/idle.h"
#include "platform/multitasker_bios.h"
#include "support/door_fixture.h"

namespace {
// Every time the door gives its time slice away, a second passes on the
// test clock, and a key may arrive at a chosen second.
class PassingTime : public IdleSource {
 public:
  explicit PassingTime(TestClock& clock) : clock_(clock) {}
  void service() override {
    clock_.advance(1000);
    ++seconds;
    if (keyAt >= 0 && seconds == keyAt) platformPushKey('k');
  }
  int seconds = 0;
  int keyAt = -1;

 private:
  TestClock& clock_;
};

class InactivityTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    platformMultitaskerInstall();
    platformAddIdleSource(&time);
    door.inactivityMinutes = 3;
    doorNoteActivity();
  }
  void TearDown() override {
    platformRemoveIdleSource(&time);
    DoorTest::TearDown();
  }
  static bool warningShown() { return platformScreen().rowText(24).find("Are you still there?") == 0; }

 public:
  PassingTime time{clock};
};
}  // namespace

TEST_F(InactivityTest, WarnsAMinuteBeforeAndThenEnds) {
  // The child reports, from its exit, when it ended and whether it warned.
  static InactivityTest* self = nullptr;
  self = this;
  static ExitProcedure next = nullptr;
  next = exitProc;
  exitProc = [] {
    fprintf(stderr, "ended after %d s, warned %d\n", self->time.seconds, warningShown() ? 1 : 0);
    exitProc = next;
  };
  uint8_t key = 0;
  EXPECT_EXIT(doorWaitKey(key), ::testing::ExitedWithCode(0), "ended after 18[0-9] s, warned 1");
}

TEST_F(InactivityTest, AKeyStartsTheCountAgain) {
  time.keyAt = 150;  // after the warning, before the end
  uint8_t key = 0;
  doorWaitKey(key);
  EXPECT_EQ(key, 'k');
  EXPECT_TRUE(warningShown());
  EXPECT_LE(time.seconds, 152);
  // The next wait gets the full three minutes again: no end before 150 s more.
  time.keyAt = time.seconds + 170;
  doorWaitKey(key);
  EXPECT_EQ(key, 'k');
}

TEST_F(InactivityTest, OffByDefault) {
  door.inactivityMinutes = 0;
  time.keyAt = 400;  // more than twice the three minutes without a key
  uint8_t key = 0;
  doorWaitKey(key);
  EXPECT_EQ(key, 'k');
  EXPECT_FALSE(warningShown());
}
