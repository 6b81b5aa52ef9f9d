// Every way a session ends by itself or at the sysop's hand leaves one line
// on standard error for a BBS that runs the door headless.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "door/inactivity.h"
#include "door/output.h"
#include "door/report.h"
#include "door/status_line.h"
#include "door/sysop_keys.h"
#include "platform/sysop_report.h"
#include "support/door_fixture.h"

namespace {
class EndReportTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    showStatusRow();
    door.userFirstName = "JOHN";
    door.userLastName = "SMITH";
    door.nodeNumber = 4;
    door.minutesLeft = 30;
    // The expected "node 4" comes through this callback; TearDown resets the reporting before the
    // base fixture goes down.
    platformSetReportNodeSource(doorReportNode);
  }
  void TearDown() override {
    platformResetSysopReport();
    DoorTest::TearDown();
  }
};
}  // namespace

TEST_F(EndReportTest, EachEndingNamesItsReasonTheNodeAndTheCaller) {
  struct Case {
    const char* reason;
    std::function<void(TestClock&)> end;
  };
  // Reasons are pasted into a regular expression, hence the escaped dots. The clock is passed in
  // because the lambdas capture nothing. The inactivity case notes activity first, so that
  // advancing 120000 ms spans exactly its limit of 2 minutes.
  const Case cases[] = {
      {"Carrier Dropped, returning to BBS\\.", [](TestClock&) { doorCarrierLost(); }},
      {"Time limit reached, returning to BBS\\.",
       [](TestClock&) {
         door.minutesLeft = 0;
         door.pollCount = 1;
         doorUpdateStatus();
       }},
      {"Inactivity limit of 2 minutes reached, returning to BBS\\.",
       [](TestClock& clock) {
         door.inactivityMinutes = 2;
         doorNoteActivity();
         clock.advance(120000);
         doorCheckInactivity();
       }},
      {"The sysop ejected the caller, returning to BBS\\.",
       [](TestClock&) {
         uint8_t key = 0;
         doorSysopFunction(key, 10);
       }},
  };
  for (const Case& c : cases) {
    // Each ending exits the process, so it runs in a child; its changes to door and the clock
    // never reach the next case. The pattern is anchored from ^ to the line end and $, so that
    // extra text around the one report line fails the test.
    EXPECT_EXIT(c.end(clock), ::testing::ExitedWithCode(0),
                std::string("^scrawlmark: node 4: ") + c.reason + " \\(caller JOHN SMITH\\)\n$")
        << c.reason;
  }
}
