// CHAIN.TXT.
#include <string>
#include <vector>

#include "config_test_support.h"

namespace {
constexpr uint8_t typeWwiv = 5;

// Each index is one below the line number in its remark, and the lines not set here keep "0".
std::vector<std::string> chainTxt() {
  std::vector<std::string> lines(24, "0");
  lines[0] = "7";                    // 1
  lines[1] = "THE DARK KNIGHT";      // 2 name
  lines[10] = "100";                 // 11 security
  lines[13] = "1";                   // 14 ANSI
  lines[14] = "1";                   // 15 remote
  lines[15] = "   3600.00";          // 16 seconds
  lines[19] = "14400";               // 20 speed
  lines[20] = "2";                   // 21 port
  lines[21] = "The Gotham Board";    // 22 BBS name
  lines[22] = "Jane Q Public";       // 23 sysop
  lines[23] = "not read";
  return lines;
}

// The bar marks where the reader split the name, so a name with no second word shows as "Sysop|"
// and an empty one as "|".
std::string sysop(const DropStore& s) { return s.sysopFirstName.str() + "|" + s.sysopLastName.str(); }
std::string ansi(const DropStore& s) { return std::to_string(s.graphicsMode) + "/" + std::to_string(s.userColorFlag); }

class ChainTxtTest : public DropReaderTest {};

// Blanks after the first word of a name are dropped, so THE DARK KNIGHT splits into THE and
// DARKKNIGHT.
TEST_F(ChainTxtTest, TypicalFile) {
  const DropStore s = readLines("CHAIN.TXT", chainTxt(), typeWwiv);
  EXPECT_EQ(userName(s), "THE|DARKKNIGHT");
  EXPECT_EQ(s.securityLevel, 100);
  EXPECT_EQ(ansi(s), "3/1");
  EXPECT_EQ(portAndMode(s), "2 remote");
  EXPECT_EQ(s.minutesLeft, 60);
  EXPECT_EQ(s.baudRate, 14400);
  EXPECT_EQ(s.bbsName, "The Gotham Board");
  EXPECT_EQ(sysop(s), "Jane|QPublic");  // not upper-cased
  // Node number and locked speed still hold DropStore's presets, which shows that this reader does
  // not write them.
  EXPECT_EQ(s.nodeNumber, 1);
  EXPECT_EQ(s.lockedBaud, 7777);
  // Comparing the whole list means that an extra row on the screen fails the test too.
  EXPECT_EQ(screenLines(), std::vector<std::string>{"Opening file \"Chain.txt\""});
}

// The time loses its last three characters, is cut to 16 bits and divided by 60 without rounding
// up: "5400.50" becomes 5400 and then 90, and "59.99" becomes 59 and then 0.
TEST_F(ChainTxtTest, LineByLine) {
  const LineCase cases[] = {
      {16, "5400.50", minutes, "90"},
      {16, "59.99", minutes, "0"},
      {16, "86400.00", minutes, "347"},  // 86400 taken to 16 bits is 20864 seconds
      {16, "40000.00", minutes, "666"},  // 16 bits without sign
      {16, "3600", minutes, "0"},        // "3" is left
      {16, "", minutes, "0"},
      {16, "-600.00", minutes, "0"},     // a negative time leaves none
      {16, "  -1.00", minutes, "0"},
      {16, "7200.0", minutes, "12"},     // three characters always go: 720 seconds
      {14, "0", ansi, "1/0"},
      {14, "2", ansi, "3/1"},
      {14, "", ansi, "3/1"},
      {15, "0", portAndMode, "2 local"},
      {15, "", portAndMode, "2 remote"},
      {21, "0", portAndMode, "0 remote"},  // the port does not decide local mode
      {22, std::string(80, 'B'), [](const DropStore& s) { return s.bbsName.str(); }, std::string(70, 'B')},
      {22, "", [](const DropStore& s) { return s.bbsName.str(); }, ""},
      {23, "", sysop, "|"},
      {23, "Sysop", sysop, "Sysop|"},
  };
  // Each case changes one line of a new chainTxt(), and readLines overwrites the file and starts
  // from the default presets, so nothing carries over from the case before.
  for (const LineCase& c : cases) {
    const DropStore s = readLines("chain.txt", withLine(chainTxt(), c.line, c.text), typeWwiv);
    EXPECT_EQ(c.field(s), c.expected) << "line " << c.line << " '" << c.text << "'";
  }
}
}  // namespace
