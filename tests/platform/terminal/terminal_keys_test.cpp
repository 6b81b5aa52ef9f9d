#include <curses.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal.h"

namespace {

std::vector<int> codesOf(int wch, bool isKeyCode) {
  const TerminalKeyCodes k = platformTerminalKeyCodes(wch, isKeyCode);
  // Element by element: g++ -O3 takes the range constructor's copy for a
  // read of uninitialised bytes and breaks a -Werror build.
  std::vector<int> codes;
  for (int i = 0; i < k.count && i < 2; ++i) codes.push_back(k.codes[i]);
  return codes;
}

TEST(TerminalKeys, CursesKeyCodes) {
  struct Case {
    int key;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {KEY_F(1), {0, scanF1}},     {KEY_F(5), {0, scanF5}},       {KEY_F(10), {0, scanF10}},
      {KEY_UP, {0, scanUp}},       {KEY_DOWN, {0, scanDown}},     {KEY_LEFT, {0, scanLeft}},
      {KEY_RIGHT, {0, scanRight}}, {KEY_HOME, {0, scanHome}},     {KEY_END, {0, scanEnd}},
      {KEY_PPAGE, {0, scanPageUp}}, {KEY_NPAGE, {0, scanPageDown}}, {KEY_IC, {0, scanInsert}},
      {KEY_DC, {0, scanDelete}},   {KEY_A1, {0, scanHome}},       {KEY_C3, {0, scanPageDown}},
      {KEY_ENTER, {13}},           {KEY_BACKSPACE, {8}},
      // Keys the door has no use for give nothing rather than a stray code.
      {KEY_F(11), {}},             {KEY_F(12), {}},               {KEY_MOUSE, {}},
      {KEY_BTAB, {}},              {KEY_RESIZE, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(codesOf(c.key, true), c.codes) << keyname(c.key);
}

TEST(TerminalKeys, Characters) {
  struct Case {
    int wch;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {'a', {'a'}},   {'Z', {'Z'}},   {' ', {' '}},   {'~', {'~'}},
      {13, {13}},     {9, {9}},       {27, {27}},     {8, {8}},
      {0x7F, {8}},    // the backspace key of most terminals
      {0, {0, 3}},    // Ctrl-@, which must not leave a lone 0 in the queue
      {1, {1}},       // Ctrl-A
      {0xE9, {130}},  // é
      {0xA3, {156}},  // £
      {0x2591, {176}},
      {0x263A, {1}},  // the glyph of byte 1 typed as such
      {0x20AC, {}},   // € has no place in the code page
      {0x85, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(codesOf(c.wch, false), c.codes) << "character " << c.wch;
}

// A key code and a character with the same number mean different keys.
TEST(TerminalKeys, KeyCodeFlagDecides) {
  EXPECT_EQ(codesOf(KEY_F(1), false), std::vector<int>{});
  EXPECT_EQ(codesOf('A', true), std::vector<int>{});
}

}  // namespace
