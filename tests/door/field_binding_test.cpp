// The control file's and the drop file's results reach the session fields
// of the same name: a binding that mixes up two fields of one type compiles,
// so only the values can show it.
#include <gtest/gtest.h>

#include "config/control_file.h"
#include "config/drop_file.h"
#include "door/startup.h"
#include "door/status_line.h"
#include "support/door_fixture.h"

namespace {

class FieldBindingTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    installPcServices();
  }
};

TEST_F(FieldBindingTest, StatusRowShowsTheControlFilesForegroundOnItsBackground) {
  dir.write("Scrawlmk.ctl", dosLines({"STATFORE 14", "STATBACK 2"}));
  // The fields lead to door's own members, so reading the file changes the session itself, and the
  // checks look at door, not at fields.
  ControlFields fields = doorControlFields();
  readControlFile("Scrawlmk.ctl", fields);
  door.statusLineOn = 1;
  // Without this request the refresh leaves out the name and program, and column 1 belongs to the
  // name.
  door.redrawStatus = true;
  door.userFirstName = "ORLAN";
  door.userLastName = "VESKER";
  door.nodeNumber = 1;
  // A refresh with no time left ends the door instead of drawing, so some minutes must remain.
  door.minutesLeft = 60;
  doorUpdateStatus();
  // The background takes the high four bits and the foreground the low four: 2 * 16 + 14 = 0x2E.
  EXPECT_EQ(attrAt(1, 25), 0x2E) << "yellow (14) on green (2)";
  EXPECT_EQ(attrAt(80, 25), 0x2E);
}

TEST_F(FieldBindingTest, EachNumericKeyLandsInItsOwnField) {
  // Values that differ from each other and from the defaults.
  dir.write("Scrawlmk.ctl", dosLines({"STATFORE 11", "STATBACK 5", "LOCKBAUD 19200", "COMPORT 3",
                                      "MAXTIME 77", "INACTIVITY 9", "PORT2 2E0 7"}));
  ControlFields fields = doorControlFields();
  readControlFile("Scrawlmk.ctl", fields);
  EXPECT_EQ(door.statusFore, 11);
  EXPECT_EQ(door.statusBack, 5);
  EXPECT_EQ(door.lockedBaud, 19200);
  EXPECT_EQ(door.comPort, 3);
  EXPECT_EQ(door.maxTime, 77);
  EXPECT_EQ(door.inactivityMinutes, 9);
  // PORT2 fills two fields at index 1, as the arrays count from 0: the base, read as hexadecimal,
  // and the IRQ.
  EXPECT_EQ(door.portBase[1], 0x2E0);
  EXPECT_EQ(door.portIrq[1], 7);
}

TEST_F(FieldBindingTest, EachTextKeyLandsInItsOwnField) {
  dir.write("Scrawlmk.ctl",
            dosLines({"SYSOPFIRST Ada", "SYSOPLAST Byron", "BBSNAME The Cellar", "PAUSECODE [more]"}));
  ControlFields fields = doorControlFields();
  readControlFile("Scrawlmk.ctl", fields);
  EXPECT_EQ(door.sysopFirstName.str(), "Ada");
  EXPECT_EQ(door.sysopLastName.str(), "Byron");
  EXPECT_EQ(door.bbsName.str(), "The Cellar");
  EXPECT_EQ(door.pauseCode.str(), "[more]");
}

TEST_F(FieldBindingTest, DropFileValuesLandInTheirOwnFields) {
  dir.write("DOOR.SYS", dosLines({"COM3:", "19200", "8", "2", "9600", "Y", "Y", "Y", "Y", "Ada Byron",
                                  "London", "1", "2", "X", "123", "4", "01/01/99", "3600", "45", "GR"}));
  // No line of the drop file holds 999, so a stray write to maxTime shows in the last check.
  door.maxTime = 999;
  DropFields fields = doorDropFields();
  readDropFile(11, fields);  // DOOR.SYS
  EXPECT_EQ(door.comPort, 3);
  // The second and fifth lines both hold a rate; baudRate takes the fifth.
  EXPECT_EQ(door.baudRate, 9600);
  // The tenth line holds the whole name, which is split at the space and put in capitals.
  EXPECT_EQ(door.userFirstName.str(), "ADA");
  EXPECT_EQ(door.userLastName.str(), "BYRON");
  EXPECT_EQ(door.securityLevel, 123);
  EXPECT_EQ(door.minutesLeft, 45);
  EXPECT_EQ(door.graphicsMode, 3);
  EXPECT_EQ(door.maxTime, 999) << "read, never written";
}

}  // namespace
