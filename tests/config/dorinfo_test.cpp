// DORINFOn.DEF for the two BBS types that write it.
#include <string>
#include <vector>

#include "config_test_support.h"

namespace {
// Reads a sample text drop file into a DropStore under BBS types 3 and 7 and compares the
// resulting fields. The whole sample goes through both types first, since they differ in the
// graphics fields. A table then replaces one line at a time and compares a single field rendered
// as text. The remaining tests start from a preset store, where node number and colour flag change
// the file looked for or the result, and end with a file cut short.
constexpr uint8_t typeQuick = 3;
constexpr uint8_t typeRbbs = 7;

const std::vector<std::string> dorinfo = {
    "THE LAMPLIGHT DEN",  // 1
    "ORLAN",              // 2
    "VESKER",             // 3
    "COM2",               // 4 port
    "2400 BAUD,N,8,1",    // 5 speed
    " 0",                 // 6
    "Mary Ann",           // 7 first name
    "van Dyke",           // 8 last name
    "Springfield",        // 9
    "1",                  // 10 graphics code
    "50",                 // 11 security
    "45",                 // 12 minutes
    "-1",                 // 13: not read
};

class DorinfoTest : public DropReaderTest {};

TEST_F(DorinfoTest, TypicalFileUnderEitherType) {
  for (uint8_t type : {typeRbbs, typeQuick}) {
    const DropStore s = readLines("DORINFO1.DEF", dorinfo, type);
    EXPECT_EQ(portAndMode(s), "2 remote");
    EXPECT_EQ(s.baudRate, 2400);
    // Names are taken whole, spaces and all, and upper-cased afterwards.
    EXPECT_EQ(userName(s), "MARY ANN|VAN DYKE");
    EXPECT_EQ(s.securityLevel, 50);
    EXPECT_EQ(s.minutesLeft, 45);
    EXPECT_EQ(s.graphicsMode, type == typeQuick ? 3 : 2);
    EXPECT_EQ(s.color1Flag, type == typeQuick ? 1 : 0);
    EXPECT_EQ(untouched(s), untouched(DropStore{}));
  }
  EXPECT_TRUE(screenLines().empty());  // no progress message for this file
}

TEST_F(DorinfoTest, LineByLine) {
  const LineCase cases[] = {
      {4, "COM1", portAndMode, "1 remote"},
      {4, "COM0", portAndMode, "0 local"},
      {4, "COMX", portAndMode, "0 local"},
      {4, "COM", portAndMode, "0 local"},  // no fourth character
      {4, "", portAndMode, "0 local"},
      {4, "COM23", portAndMode, "2 remote"},
      {5, "19200 BAUD", speed, "19200"},
      {5, " 2400 BAUD", speed, "2400"},  // one leading space is removed
      {5, "2400BAUD", speed, "240"},     // the speed always ends two characters before BAUD
      {5, "38400 baud,n,8,1", speed, "38400"},
      {5, "LOCAL", portAndMode, "2 local"},
      {5, "0 BAUD", portAndMode, "2 local"},
      {5, "", portAndMode, "2 local"},
      {5, "BAUD", speed, "0"},
      {5, "57600", portAndMode, "2 remote"},  // a number alone is the speed
      {5, "57600", speed, "57600"},
      {5, " 115200  ", speed, "115200"},
      {5, "0", portAndMode, "2 local"},
      {5, "57600,N,8,1", portAndMode, "2 local"},  // neither a number alone nor BAUD
      {7, std::string(40, 'm'), userName, std::string(30, 'M') + "|VAN DYKE"},
      {10, "0", graphics, "1"},
      {10, "2", graphics, "3"},
      {10, "3", graphics, "4"},
      {10, "1  ", graphics, "2"},  // trailing spaces go before the conversion
      {10, "-1", graphics, "0"},   // 255 + 1 kept to 8 bits
      {10, "255", graphics, "0"},
      {10, "", graphics, "1"},
      {10, "x", graphics, "1"},
      {11, "100  ", security, "100"},
      {12, "30 ", minutes, "30"},
      {12, "", minutes, "0"},
  };
  for (const LineCase& c : cases) {
    // Each row starts again from the full sample, so a wrong result can come only from the one
    // line replaced. Line numbers count from 1.
    const DropStore s = readLines("DORINFO1.DEF", withLine(dorinfo, c.line, c.text), typeRbbs);
    EXPECT_EQ(c.field(s), c.expected) << "line " << c.line << " '" << c.text << "'";
  }
}

TEST_F(DorinfoTest, Color1FlagFromTheControlFileCountsOneHigher) {
  DropStore preset;
  // The preset flag adds its one under type 7 too. Code -1 gives 255 + 1 + 1 = 257, which is 1 in
  // 8 bits, and code 0 gives 0 + 1 + 1 = 2.
  preset.color1Flag = 1;
  DropStore s = readLines("DORINFO1.DEF", withLine(dorinfo, 10, "-1"), typeRbbs, preset);
  EXPECT_EQ(s.graphicsMode, 1);
  s = readLines("DORINFO1.DEF", withLine(dorinfo, 10, "0"), typeRbbs, preset);
  EXPECT_EQ(s.graphicsMode, 2);
}

TEST_F(DorinfoTest, FileNameCarriesTheNodeNumber) {
  DropStore preset;
  preset.nodeNumber = 12;
  const DropStore s = readLines("DORINFO12.DEF", dorinfo, typeRbbs, preset);
  EXPECT_EQ(s.baudRate, 2400);
  EXPECT_EQ(s.nodeNumber, 12);
}

TEST_F(DorinfoTest, NodeZeroReadsDorinfo0BeforeItBecomesOne) {
  DropStore preset;
  preset.nodeNumber = 0;
  // This second file is a decoy with 1 minute left. Reading 45 below shows that the name was built
  // from node 0, before the number was raised to 1.
  writeDosLines("DORINFO1.DEF", withLine(dorinfo, 12, "1"));
  const DropStore s = readLines("dorinfo0.def", dorinfo, typeRbbs, preset);
  EXPECT_EQ(s.minutesLeft, 45);
  EXPECT_EQ(s.nodeNumber, 1);
}

TEST_F(DorinfoTest, ShortFile) {
  // The file stops after the port line, and missing lines act as empty ones. The graphics code is
  // then 0, so type 3 ends at 0 + 1 + 1 = 2.
  const DropStore s = readLines("DORINFO1.DEF", {"BBS", "SYS", "OP", "COM1"}, typeQuick);
  EXPECT_EQ(portAndMode(s), "1 local");  // no speed
  EXPECT_EQ(userName(s), "|");
  EXPECT_EQ(s.graphicsMode, 2);
  EXPECT_EQ(s.securityLevel, 0);
  EXPECT_EQ(s.minutesLeft, 0);
}
}  // namespace
