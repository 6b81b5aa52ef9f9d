// INFO.BBS and CALLINFO.BBS.
#include <string>
#include <vector>

#include "config_test_support.h"

namespace {
// Checks two line-based drop files, one read as type 8 and the other as type 9. Both halves work
// alike: a good sample is read whole, then a table replaces single lines and compares one field as
// text. The two formats mark a local caller on different lines and compare words differently, so
// their tables are not interchangeable. A last test cuts the second file just before its
// connection line.
constexpr uint8_t typePhoenix = 8;
constexpr uint8_t typeCallinfo = 9;

const std::vector<std::string> infoBbs = {
    "John Smith",  // 1 name
    "38400",       // 2 speed
    "1",           // 3 port
    "20",          // 4 security
    "FALSE",       // 5 local flag
    "whatever",    // 6
    "55",          // 7 minutes
    "TRUE",        // 8 graphics
    "x",           // 9
    "100",         // 10: not read
};

class InfoBbsTest : public DropReaderTest {};

TEST_F(InfoBbsTest, TypicalFile) {
  const DropStore s = readLines("INFO.BBS", infoBbs, typePhoenix);
  EXPECT_EQ(userName(s), "JOHN|SMITH");
  EXPECT_EQ(s.baudRate, 38400);
  EXPECT_EQ(portAndMode(s), "1 remote");
  EXPECT_EQ(s.securityLevel, 20);
  EXPECT_EQ(s.minutesLeft, 55);
  EXPECT_EQ(s.graphicsMode, 3);
  EXPECT_EQ(s.userColorFlag, 1);
  EXPECT_EQ(untouched(s), untouched(DropStore{}));
  EXPECT_EQ(screenLines(), std::vector<std::string>{"Opening file \"info.bbs\""});
}

TEST_F(InfoBbsTest, LineByLine) {
  // In the first row "Al " takes 3 of the 25 characters kept, which leaves 22 for the last name.
  // The second row gives its length of 10 explicitly, because the string would otherwise end at
  // the zero byte; that byte splits the name as a space does. The local flag matches in any case
  // but not with a trailing space, and a trailing space also turns the speed into 0.
  const LineCase cases[] = {
      {1, "Al " + std::string(30, 'b'), userName, "AL|" + std::string(22, 'B')},  // 25 characters only
      {1, std::string("JOHN\0SMITH", 10), userName, "JOHN|SMITH"},
      {1, "Cher", userName, "CHER|"},
      {3, "0", portAndMode, "0 remote"},  // the port does not decide local mode
      {5, "true", portAndMode, "1 local"},
      {5, "True", portAndMode, "1 local"},
      {5, "TRUE ", portAndMode, "1 remote"},
      {5, "", portAndMode, "1 remote"},
      {8, "true", graphics, "1"},  // compared as written
      {8, "FALSE", graphics, "1"},
      {8, "", graphics, "1"},
      {7, "-30", minutes, "-30"},
      {2, "38400 ", speed, "0"},
  };
  for (const LineCase& c : cases) {
    const DropStore s = readLines("info.bbs", withLine(infoBbs, c.line, c.text), typePhoenix);
    EXPECT_EQ(c.field(s), c.expected) << "line " << c.line << " '" << c.text << "'";
  }
}

std::vector<std::string> callinfo() {
  // Filler text stands on the lines that the reader should ignore. The index is one less than the
  // line number used in the cases below.
  std::vector<std::string> lines(32, "unused");
  lines[0] = "Jane Q Public";  // 1 name
  lines[3] = "30";             // 4 security
  lines[4] = "90";             // 5 minutes
  lines[5] = "Color";          // 6 colour
  lines[27] = "Remote";        // 28 connection
  lines[28] = "COM2";          // 29 port
  lines[29] = "unused";        // 30
  lines[30] = "57600";         // 31 speed
  lines[31] = "not read";
  return lines;
}

class CallinfoTest : public DropReaderTest {};

TEST_F(CallinfoTest, TypicalFile) {
  const DropStore s = readLines("CALLINFO.BBS", callinfo(), typeCallinfo);
  // The name splits at the first space, and the later space is removed from the last name.
  EXPECT_EQ(userName(s), "JANE|QPUBLIC");
  EXPECT_EQ(s.securityLevel, 30);
  EXPECT_EQ(s.minutesLeft, 90);
  EXPECT_EQ(s.graphicsMode, 3);
  EXPECT_EQ(portAndMode(s), "2 remote");
  EXPECT_EQ(s.baudRate, 57600);
  EXPECT_EQ(untouched(s), untouched(DropStore{}));
  EXPECT_EQ(screenLines(), std::vector<std::string>{"Opening file \"Callinfo.bbs\"."});
}

TEST_F(CallinfoTest, LineByLine) {
  const LineCase cases[] = {
      {6, "MONO", graphics, "1"},
      {6, "color", graphics, "3"},
      {6, "COLOUR", graphics, "1"},
      {28, "LOCAL", portAndMode, "2 local"},
      {28, "remote", portAndMode, "2 remote"},
      {28, "", portAndMode, "2 local"},
      {29, "COM0", portAndMode, "0 remote"},  // the port does not decide local mode
      {29, "COM", portAndMode, "0 remote"},
      {29, "", portAndMode, "0 remote"},
      {29, "COM4", portAndMode, "4 remote"},
      {31, "", speed, "0"},
      {1, " SMITH", userName, "|SMITH"},
  };
  for (const LineCase& c : cases) {
    const DropStore s = readLines("callinfo.bbs", withLine(callinfo(), c.line, c.text), typeCallinfo);
    EXPECT_EQ(c.field(s), c.expected) << "line " << c.line << " '" << c.text << "'";
  }
}

TEST_F(CallinfoTest, FileShorterThan28LinesIsLocal) {
  std::vector<std::string> lines = callinfo();
  lines.resize(27);
  const DropStore s = readLines("CALLINFO.BBS", lines, typeCallinfo);
  EXPECT_EQ(portAndMode(s), "0 local");
  EXPECT_EQ(s.baudRate, 0);
  EXPECT_EQ(s.minutesLeft, 90);
}
}  // namespace
