#include "wall/screen_file.h"

#include <gtest/gtest.h>

#include "support/door_fixture.h"
#include "support/remote_fixture.h"

namespace {
using ScreenFileTest = DoorTest;
using RemoteScreenFileTest = RemoteDoorTest;

std::string screenText(int rows) {
  std::string s;
  for (int y = 1; y <= rows; ++y) {
    std::string r = platformScreen().rowText(y);
    r.erase(r.find_last_not_of(' ') + 1);
    s += r + "|";
  }
  return s;
}
}  // namespace

TEST_F(ScreenFileTest, OnlyTheFirstRunOfTheSectionIsShown) {
  dir.write("ansi.dat", "1one\r\n1two\r\n2three\r\n2four\r\n1five\r\n");
  struct Case { char section; std::string shown; };
  const Case cases[] = {{'1', "one|two||"}, {'2', "three|four||"}, {'3', "|||"}};
  for (const Case& c : cases) {
    SetUp();
    dir.write("ansi.dat", "1one\r\n1two\r\n2three\r\n2four\r\n1five\r\n");
    showSection(c.section, "ansi.dat");
    EXPECT_EQ(screenText(3), c.shown) << c.section;
  }
}

TEST_F(ScreenFileTest, EmptyLineEndsASectionAndMarkerOnlyLineBreaks) {
  dir.write("ansi.dat", "1a\r\n1\r\n1b\r\n\r\n1c\r\n");
  showSection('1', "ansi.dat");
  EXPECT_EQ(screenText(4), "a||b||");
}

TEST_F(ScreenFileTest, LastLineWithoutLineEndAndCtrlZ) {
  dir.write("ansi.dat", "1a\r\n1b\x1a" "1c\r\n");
  showSection('1', "ansi.dat");
  EXPECT_EQ(screenText(2), "a|b|");  // Ctrl-Z ends the file; no line break after b
  EXPECT_EQ(platformScreen().whereX(), 2);
}

TEST_F(ScreenFileTest, EscapeSequencesAreDrawnByTheEmulator) {
  dir.write("ansi.dat", "1\x1b[2J\x1b[5;10H\x1b[1;31mRed\x1b[0m\r\n");
  door.currentFore = 3;
  showSection('1', "ansi.dat");
  EXPECT_EQ(platformScreen().cell(10, 5).ch, 'R');
  EXPECT_EQ(platformScreen().cell(10, 5).attr & 0x0F, 12);
  EXPECT_FALSE(door.useLocalAnsi);
  EXPECT_EQ(door.currentFore, 7);  // back to the default colour
}

TEST_F(ScreenFileTest, MissingFileIsReportedOnItsOwnLine) {
  showSection('1', "ansi.dat");
  EXPECT_EQ(screenText(2), "File ansi.dat missing||");
  EXPECT_EQ(platformScreen().whereY(), 2);
}

TEST_F(ScreenFileTest, VariantsAreTriedFromTheGraphicsModeDown) {
  dir.write("WALL.ASC", "1x\r\n");
  dir.write("WALL", "1x\r\n");
  EXPECT_EQ(screenFileChoice("WALL", 3), "WALL.ASC");
  EXPECT_EQ(screenFileChoice("WALL", 1), "WALL");
  EXPECT_EQ(screenFileChoice("WALL", 9), "WALL.ASC");
  dir.write("WALL.ANS", "1x\r\n");
  EXPECT_EQ(screenFileChoice("WALL", 5), "WALL.ANS");
  EXPECT_EQ(screenFileChoice("wall.dat", 3), "wall.dat");  // a full stop: as given
  EXPECT_EQ(screenFileChoice("NONE", 3), "");
}

// A section read in runs reaches the caller as it stands, with or without
// the sysop's screen: a line longer than the file's read buffer (a run that
// starts in mid-line must not lose its first byte as a section mark), a lone
// LF, a Ctrl-Z inside a line of another section. Only the sysop's screen
// differs: without one the emulator draws nothing.
TEST_F(RemoteScreenFileTest, CallerGetsTheSameBytesWithOrWithoutTheSysopsScreen) {
  const std::string longLine = std::string(5000, 'x') + "1" + std::string(4000, 'y');
  const std::string section = longLine + "\r\nlone\nlast\r\n\x1b[2J\x1b[3;5H\x1b[1;33mYellow\r\n";
  std::string file = "2other\r\n";
  for (size_t at = 0; at < section.size();) {
    const size_t end = section.find('\n', at) + 1;
    file += "1" + section.substr(at, end - at);
    at = end;
  }
  file += "2after\x1a\r\n1never\r\n";
  dir.write("ansi.dat", file);
  std::string sent[2];
  for (const bool headless : {false, true}) {
    SetUp();
    dir.write("ansi.dat", file);
    door.headless = headless;
    showSection('1', "ansi.dat");
    sent[headless] = received();
    EXPECT_EQ(sent[headless].substr(0, section.size()), section) << headless;
    EXPECT_EQ(platformScreen().cell(5, 3).ch, headless ? ' ' : 'Y') << headless;
    TearDown();
  }
  EXPECT_EQ(sent[0], sent[1]);
  EXPECT_EQ(attrAt(5, 3), 0x07);  // the headless run's screen: untouched
}
