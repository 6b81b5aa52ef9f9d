#include "door/inactivity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "door/input.h"
#include "platform/host/idle.h"
#include "platform/bios/multitasker_bios.h"
#include "support/door_fixture.h"

namespace {
// Every time the door gives its time slice away, five seconds pass on the
// test clock, and a key may arrive at a chosen second.
class PassingTime : public IdleSource {
 public:
  // Its descriptor is always readable, so the door's waits return at once
  // and the test runs at the speed of the test clock, not the host's.
  explicit PassingTime(TestClock& clock) : clock_(clock) {
    if (::pipe(fds_) == 0) (void)!::write(fds_[1], "x", 1);
  }
  ~PassingTime() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int inputFd() const override { return fds_[0]; }
  void service() override {
    clock_.advance(5000);
    seconds += 5;
    if (keyAt >= 0 && seconds >= keyAt) {
      platformPushKey('k');
      keyAt = -1;
    }
  }
  int seconds = 0;
  int keyAt = -1;

 private:
  TestClock& clock_;
  int fds_[2] = {-1, -1};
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
  platformAddExitStep(ExitStage::program, [] {
    fprintf(stderr, "ended after %d s, warned %d\n", self->time.seconds, warningShown() ? 1 : 0);
  });
  uint8_t key = 0;
  EXPECT_EXIT(doorWaitKey(key), ::testing::ExitedWithCode(0), "ended after 18[05] s, warned 1");
}

TEST_F(InactivityTest, AKeyStartsTheCountAgain) {
  time.keyAt = 150;  // after the warning, before the end
  uint8_t key = 0;
  doorWaitKey(key);
  EXPECT_EQ(key, 'k');
  EXPECT_TRUE(warningShown());
  EXPECT_LE(time.seconds, 155);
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
