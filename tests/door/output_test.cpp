#include "door/output.h"

#include <gtest/gtest.h>

#include "console/ansi_emulator.h"
#include "support/remote_fixture.h"

namespace {
using OutputTest = RemoteDoorTest;
using LocalOutputTest = DoorTest;
}  // namespace

TEST_F(OutputTest, LineEndsAndTheCutAt255) {
  doorWriteLn("hi");
  EXPECT_EQ(received(), "hi\r\n");
  doorWriteLn(std::string(254, 'a'));
  EXPECT_EQ(received(), std::string(254, 'a') + "\r");
  doorWriteLn(std::string(255, 'b'));
  EXPECT_EQ(received(), std::string(255, 'b'));
  // The local side still starts a new line.
  EXPECT_EQ(platformScreen().whereX(), 1);
}

TEST_F(OutputTest, ClearScreenHomesTheCallersCursorToo) {
  platformScreen().write("junk");
  doorClearScreen();
  EXPECT_EQ(received(), "\x1b[2J\x1b[H");
  EXPECT_EQ(row(1).substr(0, 4), "    ");
  EXPECT_EQ(platformScreen().whereX(), 1);
  doorClearEol();
  EXPECT_EQ(received(), "\x1b[K");
}

TEST_F(OutputTest, CarrierLossEndsTheDoorBeforeSending) {
  line.peerHangUp();
  EXPECT_EXIT(doorWrite(""), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(doorWriteLn("x"), ::testing::ExitedWithCode(0), "");
}

TEST_F(OutputTest, CarrierLostMessageOnTheLocalScreen) {
  line.peerHangUp();
  // The child writes the screen to stderr from an exit step, so the
  // parent can see what the sysop would have seen.
  platformAddExitStep(ExitStage::program, [] {
    for (int y = 1; y <= 5; ++y) fprintf(stderr, "%s\n", platformScreen().rowText(y).c_str());
  });
  EXPECT_EXIT(doorWrite("lost"), ::testing::ExitedWithCode(0), "Carrier Dropped, returning to BBS\\.");
}

TEST_F(OutputTest, WriteCharSendsWithoutACarrierTest) {
  doorWriteChar('z');
  EXPECT_EQ(received(), "z");
  EXPECT_EQ(row(1)[0], 'z');
}

TEST_F(LocalOutputTest, DisplayOffMovesTheCursorWithoutDrawing) {
  door.localDisplayOff = 1;
  platformScreen().gotoXY(75, 3);
  doorWrite("0123456789");
  EXPECT_EQ(platformScreen().whereX(), 75);  // the move to 85 is ignored
  EXPECT_EQ(row(3).substr(74), "      ");
  platformScreen().gotoXY(1, 3);
  doorWrite("abc");
  EXPECT_EQ(platformScreen().whereX(), 4);
  doorWriteLn("abc");
  EXPECT_EQ(platformScreen().whereY(), 4);
}

TEST_F(LocalOutputTest, DisplayOffClearShowsTheNotice) {
  door.localDisplayOff = 1;
  door.statusFore = 7;
  door.statusBack = 1;
  doorClearScreen();
  EXPECT_EQ(row(10).substr(32, 14), "Scrawlmark 1.0");
  EXPECT_EQ(row(12).substr(25, 29), "Local screen mode turned off.");
  EXPECT_EQ(attrAt(33, 10), 0x17);
  EXPECT_EQ(platformScreen().whereX(), 1);
  EXPECT_EQ(platformScreen().whereY(), 1);
}

TEST(NumberTextTest, SignedDecimal) {
  EXPECT_EQ(doorNumberText(-5), "-5");
  EXPECT_EQ(doorNumberText(0), "0");
  EXPECT_EQ(doorNumberText(-32768), "-32768");
}

TEST_F(LocalOutputTest, DisplayOffFollowsLineControlsForTheChat) {
  door.localDisplayOff = 1;
  platformScreen().gotoXY(5, 20);
  doorWrite("ab\r\n");
  EXPECT_EQ(platformScreen().whereX(), 1);
  EXPECT_EQ(platformScreen().whereY(), 21);
  doorWrite("xyz\b\b");
  EXPECT_EQ(platformScreen().whereX(), 2);
  EXPECT_EQ(row(21), std::string(80, ' '));  // still nothing drawn
}

// The sysop's screen shows what the caller is sent in one of three ways:
// not at all (the cursor still moves), through the ANSI emulator, or as
// plain characters. Every way of writing takes the same choice, and a whole
// line ends on the next row in each.
TEST_F(LocalOutputTest, EachWayOfWritingShowsTheTextAsTheLocalModeDoes) {
  const std::string text = "\x1b[1mA\tB";
  struct Mode {
    const char* name;
    uint8_t displayOff;
    bool ansi;
    std::string shown;  // row 1 afterwards
    int xAfterText;
  };
  const Mode modes[] = {
      {"display off", 1, false, std::string(80, ' '), 8},
      {"ANSI emulator", 0, true, "A      B" + std::string(72, ' '), 9},
      {"plain text", 0, false, text + std::string(73, ' '), 8},
  };
  struct Way {
    const char* name;
    void (*write)(const std::string&);
    bool wholeLine;
  };
  const Way ways[] = {
      {"doorWrite", [](const std::string& t) { doorWrite(t); }, false},
      {"doorWriteChar", [](const std::string& t) { for (char c : t) doorWriteChar(static_cast<uint8_t>(c)); }, false},
      {"doorWriteLn", [](const std::string& t) { doorWriteLn(t); }, true},
  };
  for (const Mode& m : modes) {
    for (const Way& w : ways) {
      SCOPED_TRACE(std::string(m.name) + ", " + w.name);
      platformScreen().clearWindow();
      platformScreen().gotoXY(1, 1);
      ansiLocalReset();
      door.localDisplayOff = m.displayOff;
      door.useLocalAnsi = m.ansi;
      w.write(text);
      EXPECT_EQ(row(1), m.shown);
      EXPECT_EQ(platformScreen().whereX(), w.wholeLine ? 1 : m.xAfterText);
      EXPECT_EQ(platformScreen().whereY(), w.wholeLine ? 2 : 1);
    }
  }
}
