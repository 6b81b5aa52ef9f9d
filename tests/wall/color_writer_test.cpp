/*
 * Writes texts with grave-accent colour codes through the door and judges them by what reaches the
 * screen: characters, their foreground colours, the cursor and door.currentFore. The code table is
 * checked apart, with no door session, by turning each number from 1 to 15 into its character and
 * back.
 */
#include "wall/color_writer.h"

#include <gtest/gtest.h>

#include "support/door_fixture.h"

namespace {
using ColorWriterTest = DoorTest;

// The characters of row 1 and their foreground colours, up to the cursor.
std::string colouredRow(int columns) {
  std::string s;
  for (int x = 1; x <= columns; ++x) {
    const ScreenCell& c = platformScreen().cell(x, 1);
    s += static_cast<char>(c.ch);
    // The low four bits of the attribute are the foreground, so an N in colour 4 gives "N4", two
    // characters for each cell.
    s += "0123456789abcdef"[c.attr & 0x0F];
  }
  return s;
}
}  // namespace

TEST_F(ColorWriterTest, CodesChangeTheForegroundBetweenPieces) {
  struct Case { const char* text; std::string cells; int fore; };
  const Case cases[] = {
      {"`4N", "N4", 4},
      {"Hi`%there`1", "H7i7tfhfefrfef", 1},
      {"1st", "17s7t7", 7},         // a code character alone is plain text
      {"a`xb`", "a7`7x7b7`7", 7},   // a grave accent that names no colour stays
      {"`0`!`@`#`$x", "xe", 14},
  };
  for (const Case& c : cases) {
    // A fresh session for each case: the text must start at column 1 of row 1 in colour 7,
    // whatever colour the case before ended in.
    SetUp();
    writeCoded(c.text);
    EXPECT_EQ(colouredRow(static_cast<int>(c.cells.size() / 2)), c.cells) << c.text;
    EXPECT_EQ(door.currentFore, c.fore) << c.text;
  }
}

TEST_F(ColorWriterTest, LineVariantEndsTheLineAfterTheLastPiece) {
  writeCodedLine("ab`9");
  EXPECT_EQ(door.currentFore, 9);
  EXPECT_EQ(platformScreen().whereY(), 2);
  EXPECT_EQ(platformScreen().whereX(), 1);
  writeCodedLine("");
  EXPECT_EQ(platformScreen().whereY(), 3);
  writeCoded("");
  EXPECT_EQ(platformScreen().whereX(), 1);
}

TEST_F(ColorWriterTest, CodeInTheLastTwoPositionsOfALongText) {
  // The code stands at positions 254 and 255 and takes no cell of its own, so the cell after the
  // last z stays blank.
  const std::string text = std::string(253, 'z') + "`2";
  writeCoded(text);
  EXPECT_EQ(door.currentFore, 2);
  EXPECT_EQ(platformScreen().cell(13, 4).ch, 'z');  // 253 = 3 * 80 + 13
  EXPECT_EQ(platformScreen().cell(14, 4).ch, ' ');
}

TEST(ColorCodeTableTest, NumbersAndCharactersAreInverse) {
  for (int n = 1; n <= 15; ++n) EXPECT_EQ(colorCodeNumber(colorCodeChar(n)), n);
  EXPECT_EQ(colorCodeChar(10), '0');
  EXPECT_EQ(colorCodeChar(15), '%');
  EXPECT_EQ(colorCodeNumber('`'), -1);
}
