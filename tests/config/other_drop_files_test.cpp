// SFDOORS.DAT, JUMPER.DAT and TRIBBS.SYS.
#include <string>
#include <vector>

#include "config_test_support.h"

namespace {
// Covers three more text drop files, read as types 12, 13 and 14. Each has its own sample, a
// whole-file test and cases that replace lines to probe one rule. The main differences lie in what
// makes a caller local: the port alone for the first, port or speed for the second, and port or
// either of two speeds for the third. Presets with unlikely values show which fields a reader
// overwrites although its file has no line for them.
constexpr uint8_t typeSpitfire = 12;
constexpr uint8_t type2am = 13;
constexpr uint8_t typeTribbs = 14;

const std::vector<std::string> sfdoors = {
    "12",            // 1
    "john smith",    // 2 name
    "x",             // 3
    "x",             // 4
    "9600",          // 5 speed
    "2",             // 6 port
    "75",            // 7 minutes
    "x",             // 8
    "x",             // 9
    "TRUE",          // 10 ANSI
    "40",            // 11 security
    "not read",
};

class SfdoorsTest : public DropReaderTest {};

TEST_F(SfdoorsTest, TypicalFile) {
  const DropStore s = readLines("SFDOORS.DAT", sfdoors, typeSpitfire);
  EXPECT_EQ(userName(s), "JOHN|SMITH");
  EXPECT_EQ(s.baudRate, 9600);
  EXPECT_EQ(portAndMode(s), "2 remote");
  EXPECT_EQ(s.minutesLeft, 75);
  EXPECT_EQ(s.graphicsMode, 3);
  EXPECT_EQ(s.securityLevel, 40);
  EXPECT_EQ(untouched(s), untouched(DropStore{}));
  EXPECT_EQ(screenLines(), std::vector<std::string>{"Opening \"SFDOORS.DAT\"."});
}

TEST_F(SfdoorsTest, LineByLine) {
  // The ANSI word counts in any case here, and anything but TRUE gives mode 1.
  const LineCase cases[] = {
      {10, "true", graphics, "3"},  // upper-cased first
      {10, "FALSE", graphics, "1"},
      {10, "", graphics, "1"},
      {6, "0", portAndMode, "0 local"},
      {5, "0", portAndMode, "2 remote"},  // the port alone decides local mode
  };
  for (const LineCase& c : cases) {
    const DropStore s = readLines("sfdoors.dat", withLine(sfdoors, c.line, c.text), typeSpitfire);
    EXPECT_EQ(c.field(s), c.expected) << "line " << c.line << " '" << c.text << "'";
  }
  std::vector<std::string> speedZero = withLine(sfdoors, 5, "0");
  // The second change builds on the first, so the file has speed 0 and port 1 together. The caller
  // stays remote with a speed of 0.
  speedZero = withLine(speedZero, 6, "1");
  const DropStore s = readLines("SFDOORS.DAT", speedZero, typeSpitfire);
  EXPECT_EQ(s.baudRate, 0);
  EXPECT_EQ(portAndMode(s), "1 remote");
}

TEST_F(SfdoorsTest, ShortFileMissingThePortIsLocal) {
  const DropStore s = readLines("SFDOORS.DAT", {"1", "JOHN SMITH", "", "", "2400"}, typeSpitfire);
  EXPECT_EQ(portAndMode(s), "0 local");
  EXPECT_EQ(s.baudRate, 2400);
  EXPECT_EQ(s.graphicsMode, 1);
}

// First and last name have a line each, so a first name with a space in it needs no splitting.
const std::vector<std::string> jumper = {
    "x", "x", "x", "x",
    "Mary Ann",  // 5 first name
    "Smith",     // 6 last name
    "x",
    "30",        // 8 minutes
    "1",         // 9 port
    "2400",      // 10 speed
    "x", "x", "x", "x",
    "TRUE",      // 15 graphics
    "FALSE",     // 16 ANSI
    "not read",
};

class JumperTest : public DropReaderTest {};

TEST_F(JumperTest, TypicalFile) {
  DropStore preset;
  // The security level of 99 and the local flag must both be replaced: the reader ends with level
  // 0, and port and speed make the caller remote.
  preset.securityLevel = 99;
  preset.localMode = true;
  const DropStore s = readLines("JUMPER.DAT", jumper, type2am, preset);
  EXPECT_EQ(userName(s), "MARY ANN|SMITH");  // stored whole, upper-cased afterwards
  EXPECT_EQ(s.minutesLeft, 30);
  EXPECT_EQ(portAndMode(s), "1 remote");
  EXPECT_EQ(s.baudRate, 2400);
  EXPECT_EQ(s.graphicsMode, 2);
  EXPECT_EQ(s.securityLevel, 0);
  EXPECT_EQ(untouched(s), untouched(DropStore{}));
  EXPECT_EQ(screenLines(), std::vector<std::string>{"Opening JUMPER.DAT"});
}

TEST_F(JumperTest, GraphicsFromTheTwoFlags) {
  // The second flag wins: TRUE there gives mode 3 whatever the first one says. Mode 2 needs TRUE
  // followed by exactly FALSE, so TRUE with an empty second flag falls to mode 1. Lower-case words
  // do not match.
  const std::pair<std::pair<std::string, std::string>, int> cases[] = {
      {{"TRUE", "FALSE"}, 2}, {{"FALSE", "TRUE"}, 3}, {{"TRUE", "TRUE"}, 3},
      {{"FALSE", "FALSE"}, 1}, {{"true", "false"}, 1}, {{"TRUE", ""}, 1}, {{"", "TRUE"}, 3},
  };
  for (const auto& [flags, mode] : cases) {
    const DropStore s =
        readLines("JUMPER.DAT", withLine(withLine(jumper, 15, flags.first), 16, flags.second), type2am);
    EXPECT_EQ(s.graphicsMode, mode) << flags.first << "/" << flags.second;
  }
}

TEST_F(JumperTest, NoPortOrNoSpeedIsLocal) {
  EXPECT_EQ(portAndMode(readLines("JUMPER.DAT", withLine(jumper, 9, "0"), type2am)), "0 local");
  EXPECT_EQ(portAndMode(readLines("JUMPER.DAT", withLine(jumper, 10, "0"), type2am)), "1 local");
  // The file ends at the first name, so port, speed and both flags are missing.
  const DropStore s = readLines("JUMPER.DAT", {"x", "x", "x", "x", "Al"}, type2am);
  EXPECT_EQ(portAndMode(s), "0 local");
  EXPECT_EQ(s.graphicsMode, 1);
}

const std::vector<std::string> tribbs = {
    "1",
    "jane doe",  // 2 name
    "x", "x", "x",
    "Y",         // 6 ANSI
    "40",        // 7 minutes
    "x", "x", "x",
    "3",         // 11 node
    "2",         // 12 port
    "2400",      // 13 caller's speed
    "38400",     // 14 locked speed
    "not read",
};

class TribbsTest : public DropReaderTest {};

TEST_F(TribbsTest, TypicalFile) {
  DropStore preset;
  // A level left at 99 would show that the reader had not reset it to 0.
  preset.securityLevel = 99;
  const DropStore s = readLines("TRIBBS.SYS", tribbs, typeTribbs, preset);
  EXPECT_EQ(userName(s), "JANE|DOE");
  EXPECT_EQ(s.graphicsMode, 3);
  EXPECT_EQ(s.minutesLeft, 40);
  EXPECT_EQ(s.nodeNumber, 3);
  EXPECT_EQ(portAndMode(s), "2 remote");
  // The locked speed of 38400 is used for the connection, not the caller's 2400.
  EXPECT_EQ(s.baudRate, 38400);
  EXPECT_EQ(s.lockedBaud, 38400);
  EXPECT_EQ(s.securityLevel, 0);
  // The name is checked by itself, because untouched() includes the node number, which this file
  // changes to 3.
  EXPECT_EQ(s.bbsName, "Preset BBS");
  EXPECT_EQ(screenLines(), std::vector<std::string>{"Opening TRIBBS.SYS"});
}

TEST_F(TribbsTest, LineByLine) {
  // Joins both speeds and the mode into one text, because a single changed line can affect them
  // together.
  const auto speeds = [](const DropStore& s) {
    return std::to_string(s.baudRate) + "/" + std::to_string(s.lockedBaud) + (s.localMode ? " local" : " remote");
  };
  // Only a capital Y turns on ANSI. The node is kept to 8 bits, so 259 - 256 = 3, and 0 becomes 1.
  // A caller's speed of 0 makes the caller local but leaves the locked speed in use, while a
  // locked speed of 0 makes the caller local even though the caller's speed is 2400.
  const LineCase cases[] = {
      {6, "y", graphics, "1"},
      {6, "N", graphics, "1"},
      {11, "0", [](const DropStore& s) { return std::to_string(s.nodeNumber); }, "1"},
      {11, "259", [](const DropStore& s) { return std::to_string(s.nodeNumber); }, "3"},
      {12, "0", portAndMode, "0 local"},
      {13, "0", speeds, "38400/38400 local"},
      {14, "0", speeds, "0/0 local"},
      {14, "", speeds, "0/0 local"},
  };
  for (const LineCase& c : cases) {
    const DropStore s = readLines("tribbs.sys", withLine(tribbs, c.line, c.text), typeTribbs);
    EXPECT_EQ(c.field(s), c.expected) << "line " << c.line << " '" << c.text << "'";
  }
}
}  // namespace
