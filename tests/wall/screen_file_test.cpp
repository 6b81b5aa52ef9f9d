#include "wall/screen_file.h"

#include <gtest/gtest.h>

#include "support/door_fixture.h"

namespace {
using ScreenFileTest = DoorTest;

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
