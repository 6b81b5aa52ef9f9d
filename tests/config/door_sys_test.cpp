// The dispatcher's common work and the DOOR.SYS reader.
#include <string>
#include <vector>

#include "config_test_support.h"
#include "platform/screen.h"

namespace {
// The same number that `BBSTYPE DOORSYS` gives in the control file.
constexpr uint8_t typeDoorSys = 11;

// The reader goes by position, so the order here matters. Tests replace single lines by their
// number, counted from 1 as in the comments, and an entry added in the middle would shift the
// lines behind it.
const std::vector<std::string> doorSys = {
    "COM2:",          // 1 port
    "19200",          // 2
    "8",              // 3
    "1",              // 4
    "38400",          // 5 speed
    "Y",              // 6
    "Y",              // 7
    "Y",              // 8
    "Y",              // 9
    "john van der berg",  // 10 name
    "Springfield, IL",    // 11
    "555-1234",       // 12
    "555-5678",       // 13
    "SECRET",         // 14
    "100",            // 15 security
    "12",             // 16
    "01/01/99",       // 17
    "3600",           // 18
    "60",             // 19 minutes
    "GR",             // 20 graphics
    "24",             // 21 and later: not read
    "RIP",
};

class DoorSysTest : public DropReaderTest {};

TEST_F(DoorSysTest, TypicalFile) {
  const DropStore s = readLines("DOOR.SYS", doorSys, typeDoorSys);
  EXPECT_EQ(portAndMode(s), "2 remote");
  EXPECT_EQ(s.baudRate, 38400);
  EXPECT_EQ(userName(s), "JOHN|VANDERBERG");
  EXPECT_EQ(s.securityLevel, 100);
  EXPECT_EQ(s.minutesLeft, 60);
  EXPECT_EQ(s.graphicsMode, 3);
  EXPECT_EQ(s.userColorFlag, 1);
  // Compares the fields the reader has no business with against those of a new store.
  EXPECT_EQ(untouched(s), untouched(DropStore{}));
  EXPECT_EQ(screenLines(), std::vector<std::string>{"Opening \"DOOR.SYS\"."});
}

// Each row changes one line and checks the field it feeds. Numbers may have spaces in front but
// not behind: ` 2400` is read, `19200 ` gives 0. Security keeps 16 bits, so 70000 becomes 4464. A
// space before the name leaves the first name empty. Only the exact `GR` means mode 3; `gr` and
// `GR ` fall to mode 1.
TEST_F(DoorSysTest, LineByLine) {
  const LineCase cases[] = {
      {1, "COM0:", portAndMode, "0 local"},
      {1, "COM4:", portAndMode, "4 remote"},
      {1, "COM10:", portAndMode, "0 local"},  // "1:" is left, which is no number
      {1, "COM2", portAndMode, "2 remote"},
      {1, "", portAndMode, "0 local"},
      {5, "19200 ", speed, "0"},
      {5, " 2400", speed, "2400"},
      {5, "115200", speed, "115200"},
      {10, " JOHN SMITH", userName, "|JOHNSMITH"},
      {10, "SYSOP", userName, "SYSOP|"},
      {10, std::string(40, 'f') + " Last", userName, std::string(30, 'F') + "|LAST"},
      {15, "70000", security, std::to_string(70000 % 65536)},
      {19, "-5", minutes, "-5"},
      {19, "abc", minutes, "0"},
      {20, "RIP", graphics, "5"},
      {20, "gr", graphics, "1"},
      {20, "GR ", graphics, "1"},
      {20, "NG", graphics, "1"},
      {20, "", graphics, "1"},
  };
  for (const LineCase& c : cases) {
    const DropStore s = readLines("DOOR.SYS", withLine(doorSys, c.line, c.text), typeDoorSys);
    EXPECT_EQ(c.field(s), c.expected) << "line " << c.line << " '" << c.text << "'";
  }
}

TEST_F(DoorSysTest, ShortFileReadsMissingLinesAsEmpty) {
  // The file stops right after the name, so security, minutes and graphics have no line. They must
  // come out as 0, 0 and 1 without an error.
  const std::vector<std::string> tenLines(doorSys.begin(), doorSys.begin() + 10);
  const DropStore s = readLines("DOOR.SYS", tenLines, typeDoorSys);
  EXPECT_EQ(portAndMode(s), "2 remote");
  EXPECT_EQ(s.baudRate, 38400);
  EXPECT_EQ(userName(s), "JOHN|VANDERBERG");
  EXPECT_EQ(s.securityLevel, 0);
  EXPECT_EQ(s.minutesLeft, 0);
  EXPECT_EQ(s.graphicsMode, 1);
}

TEST_F(DoorSysTest, FileWithoutCtrlZOrFinalLineEnd) {
  std::string bytes;
  // Line ends go between the lines but not after the twentieth. That one holds the graphics word,
  // so it would be lost if the reader wanted a line end to accept a line.
  for (std::size_t i = 0; i < 20; ++i) bytes += doorSys[i] + (i + 1 < 20 ? "\r\n" : "");
  writeFile("door.sys", bytes);  // lower case on disk, as some BBSes write it
  DropStore s;
  s.read(typeDoorSys);
  EXPECT_EQ(s.graphicsMode, 3);
  EXPECT_EQ(s.minutesLeft, 60);
}

TEST_F(DoorSysTest, LongLineIsCutAndItsRestSkipped) {
  const DropStore s =
      readLines("DOOR.SYS", withLine(doorSys, 10, "ALICE " + std::string(300, 'B')), typeDoorSys);
  EXPECT_EQ(userName(s), "ALICE|" + std::string(30, 'B'));
  EXPECT_EQ(s.securityLevel, 100);  // the lines after it are where they belong
}

// The dispatcher's normalisation, seen with BBS types that read no file.
class DispatchTest : public ConfigTest {};

// With these types only the common work of read() is seen: names in upper case with their
// punctuation kept, node 0 raised to 1, a speed of 1234 set to 0, minutes cut to the limit and the
// colour flag derived.
TEST_F(DispatchTest, TypesWithoutReaderStillNormalise) {
  for (uint8_t type : {uint8_t{0}, uint8_t{2}, uint8_t{15}, uint8_t{255}}) {
    DropStore s;
    s.userFirstName = "john";
    s.userLastName = "o'neil-smith";
    s.nodeNumber = 0;
    s.baudRate = 1234;
    s.minutesLeft = 120;
    s.maxTime = 60;
    s.graphicsMode = 3;
    s.userColorFlag = 0;
    s.read(type);
    EXPECT_EQ(userName(s), "JOHN|O'NEIL-SMITH") << int{type};
    EXPECT_EQ(s.nodeNumber, 1);
    EXPECT_EQ(s.baudRate, 0);
    EXPECT_EQ(s.minutesLeft, 60);
    EXPECT_EQ(s.userColorFlag, 1);
  }
  // No file is opened for these types, so no `Opening` line may appear.
  EXPECT_TRUE(screenLines().empty());
}

// The types are those the values need: minutes can be negative, while the limit is unsigned and
// goes up to 65535.
struct CapCase {
  int16_t minutes;
  uint16_t maxTime;
  int16_t expected;
};

// A limit of 0 is a real limit and not "no limit": 10 minutes become 0. Minutes equal to the limit
// stay as they are.
TEST_F(DispatchTest, MinutesAreCappedByMaxTimeButNegativeOnesStay) {
  const CapCase cases[] = {
      {120, 60, 60}, {60, 60, 60}, {59, 60, 59}, {-5, 60, -5}, {-5, 0, -5},
      {1000, 40000, 1000},  // a limit above 32767 is still a large limit, not a negative one
      {32767, 65535, 32767}, {10, 0, 0},
  };
  for (const CapCase& c : cases) {
    DropStore s;
    s.minutesLeft = c.minutes;
    s.maxTime = c.maxTime;
    s.read(2);
    EXPECT_EQ(s.minutesLeft, c.expected) << c.minutes << " / " << c.maxTime;
  }
}

TEST_F(DispatchTest, ColourFlagFollowsTheGraphicsMode) {
  const std::pair<uint8_t, uint8_t> cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}};
  for (const auto& [mode, flag] : cases) {
    DropStore s;
    s.graphicsMode = mode;
    // Starts from the opposite value, so a flag that read() did not set would fail. Modes from 3
    // up give 1, those below give 0.
    s.userColorFlag = 1 - flag;
    s.read(2);
    EXPECT_EQ(s.userColorFlag, flag) << int{mode};
  }
}

// The limit is in the store before the read and the file says 120. A cap applied before the reader
// would be overwritten and leave 120.
TEST_F(DispatchTest, DoorSysCapAppliesAfterTheReader) {
  DropStore preset;
  preset.maxTime = 30;
  writeDosLines("DOOR.SYS", withLine(doorSys, 19, "120"));
  preset.read(typeDoorSys);
  EXPECT_EQ(preset.minutesLeft, 30);
}
}  // namespace
