// The local ANSI emulator: bytes in, screen cells, cursor and colours out,
// with sequences split across calls at every point.
#include "console/ansi_emulator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/screen.h"

// Each test feeds the emulator bytes, then reads the result back from the shared screen model. The
// parser's state and the screen are both global, so a loop over cases calls restart() before each
// run, and starting cursor positions are set after it. Many tests repeat the same input for each
// possible cut, which shows that a half-read sequence, bold and blink survive from one call to the
// next. Expected values include the emulator's oddities, such as a third digit that ends a number.
static const std::string esc = "\x1b";

class AnsiEmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override { restart(); }

  // Both halves are needed: the screen holds cells, cursor and attribute, while the emulator
  // separately remembers a half-read sequence, bold, blink and the saved cursor. Resetting just
  // one would let the previous case leak into the next.
  static void restart() {
    platformScreen().reset();
    ansiLocalTestReset();
  }

  static ScreenModel& screen() { return platformScreen(); }

  // Feeds bytes to the emulator in pieces no longer than ansiLocalString takes.
  static void feed(const std::string& bytes) {
    // Empty input makes no call at all, so a cut at either end of a string feeds it as if it were
    // uncut.
    for (std::size_t i = 0; i < bytes.size(); i += 200) ansiLocalString(Text255(bytes.substr(i, 200)));
  }

  // Feeds the bytes in two calls, cut before index cut.
  static void feedSplit(const std::string& bytes, std::size_t cut) {
    feed(bytes.substr(0, cut));
    feed(bytes.substr(cut));
  }

  static void feedBytewise(const std::string& bytes) {
    for (char c : bytes) ansiLocalChar(static_cast<uint8_t>(c));
  }

  // Everything a caller of the emulator can observe on the screen.
  static std::string snapshot() {
    // Cells go in row by row, character then attribute, followed by the cursor and the current
    // attribute. Those last two are added because a wrong position or colour leaves no trace in
    // the cells until something more is written.
    std::string s;
    for (int y = 1; y <= ScreenModel::rows; ++y) {
      for (int x = 1; x <= ScreenModel::columns; ++x) {
        s.push_back(static_cast<char>(screen().cell(x, y).ch));
        s.push_back(static_cast<char>(screen().cell(x, y).attr));
      }
    }
    s += "@" + std::to_string(screen().whereX()) + "," + std::to_string(screen().whereY());
    s += "#" + std::to_string(screen().attribute());
    return s;
  }

  // Fills rows 1 to 24 (the last row would scroll).
  static void fillScreen(char c) {
    // Writes to the screen directly, not through the emulator, so the parser state stays
    // untouched. The cursor ends up below the filled rows, hence the move back to 1,1.
    for (int i = 0; i < ScreenModel::columns * 24; ++i) screen().writeChar(static_cast<uint8_t>(c));
    screen().gotoXY(1, 1);
  }
};

// Positions are column first and count from 1, while the sequences name the row first: "[10;20H"
// must end at x 20, y 10.
struct CursorCase {
  const char* name;
  int startX, startY;
  std::string sequence;
  int x, y;
};

TEST_F(AnsiEmulatorTest, CursorSequencesSplitAtEveryPoint) {
  // A move that would leave the screen is refused whole, not clamped: 77 + 3 reaches column 80,
  // but 79 + 3 stays at 79. Numbers hold two digits, so "[123C" moves 12 columns, from 1 to 13. In
  // "[100;5H" the row is 10 and the last 0 counts as the separator, so the 5 is not used as the
  // column, which falls back to 1.
  const std::vector<CursorCase> cases = {
      {"position", 1, 1, esc + "[10;20H", 20, 10},
      {"position with f", 1, 1, esc + "[7;33f", 33, 7},
      {"home", 30, 12, esc + "[H", 1, 1},
      {"home with separator only", 30, 12, esc + "[;H", 1, 1},
      {"row only", 30, 12, esc + "[5H", 1, 5},
      {"third digit taken as separator", 30, 12, esc + "[100;5H", 1, 10},
      {"row 0 is ignored by the console", 30, 12, esc + "[0H", 30, 12},
      {"right within the screen", 77, 3, esc + "[3C", 80, 3},
      {"right past column 80 does not move", 79, 3, esc + "[3C", 79, 3},
      {"two digits, third ignored", 1, 3, esc + "[123C", 13, 3},
      {"up by default one", 9, 5, esc + "[A", 9, 4},
      {"up above row 1 does not move", 9, 1, esc + "[A", 9, 1},
      {"up two", 9, 5, esc + "[2A", 9, 3},
      {"down to row 25", 9, 15, esc + "[10B", 9, 25},
      {"down past row 25 does not move", 9, 16, esc + "[10B", 9, 16},
      {"left to column 1", 13, 2, esc + "[12D", 1, 2},
      {"left past column 1 does not move", 12, 2, esc + "[12D", 12, 2},
  };
  for (const CursorCase& c : cases) {
    for (std::size_t cut = 0; cut <= c.sequence.size(); ++cut) {
      restart();
      screen().gotoXY(c.startX, c.startY);
      feedSplit(c.sequence, cut);
      EXPECT_EQ(screen().whereX(), c.x) << c.name << ", cut at " << cut;
      EXPECT_EQ(screen().whereY(), c.y) << c.name << ", cut at " << cut;
      EXPECT_FALSE(ansiLocalState().inEscape) << c.name;
    }
  }
}

TEST_F(AnsiEmulatorTest, SaveAndRestoreCursor) {
  screen().gotoXY(10, 5);
  feed(esc + "[s");
  screen().gotoXY(40, 20);
  feed(esc + "[u");
  EXPECT_EQ(screen().whereX(), 10);
  EXPECT_EQ(screen().whereY(), 5);

  // Nothing saved yet: the saved position is 0,0, which the console ignores.
  restart();
  // Without the restart, the 10,5 saved in the first half would come back here.
  screen().gotoXY(40, 20);
  feed(esc + "[u");
  EXPECT_EQ(screen().whereX(), 40);
  EXPECT_EQ(screen().whereY(), 20);
}

// The attribute holds the foreground in bits 0 to 2, brightness in bit 3, the background in bits 4
// to 6 and blink in bit 7. ANSI numbers colours in another order: red is 1 there but 4 here, and
// blue is 4 there but 1 here.
struct ColorCase {
  const char* name;
  std::string input;
  uint8_t attribute;
};

TEST_F(AnsiEmulatorTest, ColorAttributes) {
  // Bold adds 8 at once: red 0x04 becomes 0x0C. Blink is held back: "[5m" leaves cyan at 0x03, and
  // green set after it gives 0x82. After a reset in the same sequence it shows at once, as 0x87.
  const std::vector<ColorCase> cases = {
      {"red", esc + "[31m", 0x04},
      {"bold after red makes it light red", esc + "[31m" + esc + "[1m", 0x0C},
      {"reset, bold, blue on black", esc + "[45m" + esc + "[0;1;34m", 0x09},
      {"background keeps the foreground", esc + "[32m" + esc + "[44m", 0x12},
      {"reset gives light grey on black", esc + "[1;33;41m" + esc + "[0m", 0x07},
      {"reset with a background keeps grey text", esc + "[33m" + esc + "[0;44m", 0x17},
      {"blink alone changes nothing", esc + "[36m" + esc + "[5m", 0x03},
      {"blink applies to the next foreground", esc + "[5m" + esc + "[32m", 0x82},
      {"reset then blink", esc + "[0;5m", 0x87},
      // The last step sets the bright colour without the blink bit.
      {"reset, bold, blink", esc + "[0;1;5m", 0x0F},
      {"bold persists to a later foreground", esc + "[1m" + esc + "[35m", 0x0D},
      {"no parameters brighten the foreground (m)", esc + "[34m" + esc + "[m", 0x09},
      {"no parameters brighten the foreground (J)", esc + "[34m" + esc + "[J", 0x09},
      {"third digit starts a new number: 10 then 0", esc + "[31m" + esc + "[100m", 0x07},
      {"ESC x ends bold", esc + "[1;32m" + esc + "x" + esc + "[32m", 0x02},
  };
  for (const ColorCase& c : cases) {
    // Some cuts fall between two sequences, so bold or blink set in the first call must still hold
    // in the second.
    for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
      restart();
      feedSplit(c.input, cut);
      EXPECT_EQ(screen().attribute(), c.attribute) << c.name << ", cut at " << cut;
    }
  }
}

TEST_F(AnsiEmulatorTest, TextIsWrittenInTheCurrentColours) {
  feed(esc + "[1;31;44mX" + esc + "[0mY");
  EXPECT_EQ(screen().cell(1, 1).ch, 'X');
  EXPECT_EQ(screen().cell(1, 1).attr, 0x1C);
  EXPECT_EQ(screen().cell(2, 1).ch, 'Y');
  EXPECT_EQ(screen().cell(2, 1).attr, 0x07);
}

TEST_F(AnsiEmulatorTest, ClearScreenFormsClearTheWindowInTheBackground) {
  for (const std::string& clear : {esc + "[2J", esc + "[2m", std::string("\f")}) {
    restart();
    fillScreen('#');
    screen().gotoXY(30, 10);
    // The background is set before clearing, so the 0x17 found in the cells proves that clearing
    // uses the current colours.
    feed(esc + "[44m" + clear);
    EXPECT_EQ(screen().whereX(), 1);
    EXPECT_EQ(screen().whereY(), 1);
    for (int y : {1, 13, 24}) EXPECT_EQ(screen().rowText(y), std::string(80, ' ')) << y;
    EXPECT_EQ(screen().cell(40, 13).attr, 0x17);
    EXPECT_EQ(screen().attribute(), 0x17);
  }
}

TEST_F(AnsiEmulatorTest, ClearToEndOfLine) {
  for (const char* letter : {"K", "k"}) {
    restart();
    feed("Hello World");
    screen().gotoXY(6, 1);
    feed(esc + "[" + letter);
    // The cursor's own cell is cleared too: columns 6 to 80 make the 75 blanks, and the cursor
    // stays put.
    EXPECT_EQ(screen().rowText(1), "Hello" + std::string(75, ' ')) << letter;
    EXPECT_EQ(screen().whereX(), 6);
  }
}

struct TabCase {
  int startX;
  int spaces;
  int x, y;
};

TEST_F(AnsiEmulatorTest, TabAdvancesToMultiplesOfEight) {
  const std::vector<TabCase> cases = {
      {1, 7, 8, 1},
      {8, 8, 16, 1},
      {9, 7, 16, 1},
      {79, 1, 80, 1},
      {80, 8, 8, 2},  // wraps to the next row and goes on to column 8
  };
  for (const TabCase& c : cases) {
    restart();
    // A tab writes spaces over what is there. On a blank screen they could not be counted, so the
    // screen is filled first.
    fillScreen('#');
    screen().gotoXY(c.startX, 1);
    feed("\t");
    EXPECT_EQ(screen().whereX(), c.x) << c.startX;
    EXPECT_EQ(screen().whereY(), c.y) << c.startX;
    int spaces = 0;
    // Index 80 maps to column 1 of row 2. Two rows are searched because a tab from column 80
    // writes one space there and seven on the next row.
    for (int i = 0; i < ScreenModel::columns * 2; ++i) spaces += screen().cell(i % 80 + 1, i / 80 + 1).ch == ' ';
    EXPECT_EQ(spaces, c.spaces) << c.startX;
  }
}

TEST_F(AnsiEmulatorTest, TabAndFormFeedActInsideASequenceWhichGoesOn) {
  // The tab moves to column 8 at once, and the digits around it still join to "[31m", so X comes
  // out red.
  feed(esc + "[3\t1mX");
  EXPECT_EQ(screen().rowText(1).substr(0, 8), "       X");
  EXPECT_EQ(screen().cell(8, 1).attr, 0x04);

  restart();
  fillScreen('#');
  feed(esc + "[3\f2mX");
  EXPECT_EQ(screen().rowText(1).substr(0, 2), "X ");
  EXPECT_EQ(screen().rowText(2), std::string(80, ' '));
  EXPECT_EQ(screen().cell(1, 1).attr, 0x02);
}

TEST_F(AnsiEmulatorTest, UnfinishedPrivateSequenceSwallowsTextUpToATerminator) {
  const std::string input = esc + "[?7hHello";
  for (std::size_t cut = 0; cut <= input.size(); ++cut) {
    restart();
    feedSplit(input, cut);
    // "[?7hH" runs as a cursor position: row 1 (no digit), column 7.
    EXPECT_EQ(screen().rowText(1).substr(0, 11), "      ello ") << cut;
    EXPECT_EQ(screen().whereX(), 11) << cut;
  }
  // Until a terminator comes, nothing is shown.
  restart();
  feed(esc + "[?7hello world");
  EXPECT_EQ(screen().rowText(1), std::string(80, ' '));
  EXPECT_TRUE(ansiLocalState().inEscape);
}

TEST_F(AnsiEmulatorTest, EscapeNotFollowedByBracketShowsItsGlyph) {
  const std::string input = "A" + esc + "xB";
  for (std::size_t cut = 0; cut <= input.size(); ++cut) {
    restart();
    feedSplit(input, cut);
    // The literal is split because B is a hexadecimal digit and would otherwise be read as part of
    // the \x1b escape.
    EXPECT_EQ(screen().rowText(1).substr(0, 4), "A\x1b" "B ") << cut;
  }
  // Also in the middle of a sequence: the sequence is dropped.
  restart();
  feed(esc + "[31" + esc + "xY");
  EXPECT_EQ(screen().rowText(1).substr(0, 3), "\x1bY ");
  EXPECT_EQ(screen().cell(2, 1).attr, 0x07);
}

TEST_F(AnsiEmulatorTest, EscapeInsideASequenceAppendsToIt) {
  // The collected text becomes "[1[2;4H": row 1, "[" skipped, column 2.
  feed(esc + "[1" + esc + "[2;4H");
  // Had the second ESC started afresh, the cursor would be at column 4, row 2.
  EXPECT_EQ(screen().whereX(), 2);
  EXPECT_EQ(screen().whereY(), 1);
}

TEST_F(AnsiEmulatorTest, CarriageReturnAbandonsASequence) {
  screen().gotoXY(5, 3);
  feed(esc + "[31\rX");
  EXPECT_EQ(screen().cell(5, 3).ch, 'X');  // the CR itself did not act
  EXPECT_EQ(screen().cell(5, 3).attr, 0x07);
}

TEST_F(AnsiEmulatorTest, UnknownTerminatorWritesTheTextAndALineBreak) {
  feed(esc + "[5\x0e");
  // The collected text appears without its ESC but with the byte that ended it.
  EXPECT_EQ(screen().rowText(1).substr(0, 4), "[5\x0e ");
  EXPECT_EQ(screen().whereX(), 1);
  EXPECT_EQ(screen().whereY(), 2);
}

TEST_F(AnsiEmulatorTest, FullTextIsWrittenOutWhenItsTerminatorIsDropped) {
  // 255 characters collected: the rest, terminator included, is dropped, and
  // the terminator still ends the sequence.
  feed(esc + "[" + std::string(254, 'x') + "mZ");
  EXPECT_EQ(screen().rowText(1), "[" + std::string(79, 'x'));
  // The 255 characters fill three rows of 80 and leave 15 on the fourth; the line break then puts
  // Z on row 5.
  EXPECT_EQ(screen().rowText(4), std::string(15, 'x') + std::string(65, ' '));
  EXPECT_EQ(screen().cell(1, 5).ch, 'Z');
  EXPECT_FALSE(ansiLocalState().inEscape);
}

TEST_F(AnsiEmulatorTest, ResetDropsAHalfSequenceAndBold) {
  feed(esc + "[1m" + esc + "[3");
  ansiLocalReset();
  // With the half sequence gone, "1mX" is plain text. With bold gone too, blue gives 0x01, not
  // 0x09.
  feed("1mX" + esc + "[34m");
  EXPECT_EQ(screen().rowText(1).substr(0, 4), "1mX ");
  EXPECT_EQ(screen().attribute(), 0x01);
}

TEST_F(AnsiEmulatorTest, AStreamGivesTheSameScreenHoweverItIsSplit) {
  const std::string stream = "Hi" + esc + "[1;31mA" + esc + "[5;10HB" + esc + "[sC" + esc + "[2;3HD" + esc +
                             "[uE" + esc + "[0;44m\tF" + esc + "[3CG" + esc + "[KH" + esc + "xI" + esc +
                             "[100;5HJ" + esc + "[2AK" + esc + "[5;42mL\r\nM";
  feed(stream);
  // The stream is shorter than one 200-byte piece, so this reference comes from a single call. The
  // cell checks below anchor it, since comparing runs with each other would not notice an error
  // they all share.
  const std::string whole = snapshot();
  EXPECT_EQ(screen().cell(10, 5).ch, 'B');
  EXPECT_EQ(screen().cell(10, 5).attr, 0x0C);
  EXPECT_EQ(screen().cell(11, 5).ch, 'E');  // over C, at the position saved before it
  EXPECT_EQ(screen().cell(1, 10).ch, 'J');

  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    restart();
    feedSplit(stream, cut);
    EXPECT_EQ(snapshot(), whole) << "cut at " << cut;
  }
  restart();
  // This takes the other entry point, one character per call, so the parser is suspended after
  // each byte.
  feedBytewise(stream);
  EXPECT_EQ(snapshot(), whole);
}
