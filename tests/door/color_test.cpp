/*
 * Checks the escape sequences that colour and cursor changes send to a remote caller, and the
 * colours recorded in the shared door state. Each table row is a Step that run() turns into one
 * door call; the test then compares the bytes sent and door.currentFore and door.currentBack. What
 * is sent depends on the colours before the call, so a row has meaning only with its starting
 * state. The last two tests use a local session and look at the screen attribute instead.
 */
#include "door/color.h"

#include <gtest/gtest.h>

#include "support/remote_fixture.h"

namespace {
using ColorTest = RemoteDoorTest;
using LocalColorTest = DoorTest;

// Setting one colour uses only a; gotoXY takes a as the column and b as the row. The edge-case
// table writes ESC into sent itself, so that an empty string can mean that nothing goes out.
struct Step {
  enum Op { fore, back, both, gotoXY } op;
  int a, b;
  const char* sent;  // after ESC
  int foreAfter, backAfter;
};

void run(const Step& s) {
  switch (s.op) {
    case Step::fore: doorSetFore(static_cast<uint8_t>(s.a)); break;
    case Step::back: doorSetBack(static_cast<uint8_t>(s.a)); break;
    case Step::both: doorSetColor(static_cast<uint8_t>(s.a), static_cast<uint8_t>(s.b)); break;
    case Step::gotoXY: doorGotoXY(static_cast<uint16_t>(s.a), static_cast<uint16_t>(s.b)); break;
  }
}
}  // namespace

TEST_F(ColorTest, WorkedSequenceSendsOnlyWhatChanged) {
  // Order matters: each row starts from the colours the row above left. From 11 to 14 bold stays
  // on, so 33 is enough; from 14 to 2 bold must go, which takes the reset 0. A reset also loses
  // the background, so 12 to 3 on background 4 sends 41 again.
  const Step steps[] = {
      {Step::both, 0, 6, "[30;43m", 0, 6},      {Step::both, 7, 0, "[0m", 7, 0},
      {Step::fore, 11, 0, "[1;36m", 11, 0},     {Step::fore, 14, 0, "[33m", 14, 0},
      {Step::fore, 2, 0, "[0;32m", 2, 0},       {Step::back, 4, 0, "[41m", 2, 4},
      {Step::fore, 12, 0, "[1;31m", 12, 4},     {Step::fore, 3, 0, "[0;36;41m", 3, 4},
      {Step::both, 28, 1, "[1;5;31;44m", 28, 1}, {Step::fore, 9, 0, "[0;1;34;44m", 9, 1},
      {Step::gotoXY, 10, 5, "[5;10f", 9, 1},
  };
  for (const Step& s : steps) {
    run(s);
    EXPECT_EQ(received(), std::string("\x1b") + s.sent) << s.sent;
    EXPECT_EQ(door.currentFore, s.foreAfter) << s.sent;
    EXPECT_EQ(door.currentBack, s.backAfter) << s.sent;
  }
  EXPECT_EQ(platformScreen().whereX(), 10);
  EXPECT_EQ(platformScreen().whereY(), 5);
}

TEST_F(ColorTest, EdgeCasesOfTheSequences) {
  struct Case { int fore, back; Step step; };
  const Case cases[] = {
      {5, 0, {Step::fore, 5, 0, "", 5, 0}},               // the current colour: nothing
      {13, 0, {Step::fore, 7, 0, "\x1b[0m", 7, 0}},        // 7 on 0 is the reset
      {15, 4, {Step::fore, 7, 0, "\x1b[0;37;41m", 7, 4}},
      {3, 2, {Step::fore, 32, 0, "", 3, 2}},              // out of range: nothing
      {3, 2, {Step::back, 8, 0, "", 3, 2}},
      {7, 3, {Step::back, 0, 0, "\x1b[0m", 7, 0}},
      {14, 3, {Step::back, 0, 0, "\x1b[40m", 14, 0}},
      {12, 4, {Step::both, 3, 0, "\x1b[0;36m", 3, 0}},
      {12, 4, {Step::both, 3, 2, "\x1b[0;36;42m", 3, 2}},
      {12, 4, {Step::both, 12, 6, "\x1b[43m", 12, 6}},     // only the background differs
      {12, 4, {Step::both, 1, 4, "\x1b[0;34;41m", 1, 4}},  // only the foreground differs
      {20, 0, {Step::fore, 29, 0, "\x1b[1;35m", 29, 0}},   // blink to bold blink
      {29, 0, {Step::fore, 21, 0, "\x1b[0;5;35m", 21, 0}},
  };
  for (const Case& c : cases) {
    // Setting the state directly makes the cases independent of each other's order.
    door.currentFore = static_cast<uint8_t>(c.fore);
    door.currentBack = static_cast<uint8_t>(c.back);
    run(c.step);
    EXPECT_EQ(received(), c.step.sent) << c.fore << "/" << c.back << " -> " << c.step.a;
    EXPECT_EQ(door.currentFore, c.step.foreAfter);
    EXPECT_EQ(door.currentBack, c.step.backAfter);
  }
}

TEST_F(ColorTest, LocalDisplayOffSendsButLeavesTheLocalColours) {
  door.localDisplayOff = 1;
  const uint8_t before = platformScreen().attribute();
  doorSetColor(14, 1);
  EXPECT_EQ(received(), "\x1b[1;33;44m");
  EXPECT_EQ(platformScreen().attribute(), before);
  doorGotoXY(3, 4);  // the cursor still moves
  EXPECT_EQ(platformScreen().whereX(), 3);
}

TEST_F(LocalColorTest, LocalModeTracksColoursAndChangesTheScreen) {
  doorSetColor(28, 1);
  EXPECT_EQ(door.currentFore, 28);
  EXPECT_EQ(door.currentBack, 1);
  // 28 is 16 + 12: blink gives 0x80, background 1 gives 0x10 and colour 12 gives 0x0C, together
  // 0x9C.
  EXPECT_EQ(platformScreen().attribute(), 0x9C);  // blink, blue background, light red
}

TEST_F(LocalColorTest, MonochromeMonitorKeepsTheScreenButRecordsTheRequest) {
  door.colorMonitor = 0;
  const uint8_t before = platformScreen().attribute();
  doorSetFore(12);
  doorSetBack(3);
  EXPECT_EQ(platformScreen().attribute(), before);
  EXPECT_EQ(door.localFore, 12);
  EXPECT_EQ(door.localBack, 3);
}
