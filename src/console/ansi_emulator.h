#pragma once
// The local ANSI emulator: shows on the sysop's screen what the caller's ANSI
// terminal shows. Plain characters go to the local screen; escape sequences
// are collected and the small set it knows (cursor moves and position, erase
// screen and line, save and restore cursor, colour attributes) is carried
// out with the screen's cursor and colour operations.
//
// All of its state lives in one record that carries over from call to call,
// so a sequence may arrive split anywhere across calls.
//
// Sequences understood (ESC [ ... followed by the terminator):
//   n A / n B / n C / n D   cursor up / down / right / left by n (1 when
//                           absent); a move that would leave rows 1-25 or
//                           columns 1-80 is not made at all
//   r ; c H   r ; c f       cursor to column c, row r (1 when absent)
//   K   k                   clear to the end of the line
//   s   u                   save / restore the cursor position
//   p ; ... m   p ; ... J   parameters 0 (reset), 1 (bold), 2 (clear the
//                           window), 5 (blink), 30-37 (foreground),
//                           40-47 (background), under either letter
// Numbers are one or two digits; a third digit starts a new number. Form feed
// clears the window and tab advances to the next multiple of 8, also in the
// middle of a sequence. CR abandons a sequence; so does ESC followed by
// anything but "[", which shows the ESC glyph instead.
#include <array>
#include <cstdint>

#include "platform/text/bounded_text.h"

struct AnsiEmulator {
  bool inEscape = false;     // a sequence is being collected
  bool escJustSeen = false;  // the previous character was ESC
  Text255 escText;           // the sequence from its "[" on, without ESC
  bool boldOn = false;       // parameter 1 seen; persists across sequences
  bool blinkOn = false;      // parameter 5 seen; persists across sequences
  // Per-sequence flags of an m or J sequence.
  bool resetSeen = false;
  bool attrSeen = false;
  bool fgSeen = false;
  bool bgSeen = false;
  uint16_t emuFgIndex = 0;  // ANSI index 0-7 of the current foreground
  uint16_t savedCursorX = 0;
  uint16_t savedCursorY = 0;
};

// ANSI colour index (black, red, green, yellow, blue, magenta, cyan, white)
// to PC colour number.
constexpr std::array<uint8_t, 8> ansiToPcNormal = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::array<uint8_t, 8> ansiToPcBright = {8, 12, 10, 14, 9, 13, 11, 15};

// The characters that end a sequence.
constexpr std::array<char, 13> escTerminators = {'\x0E', 'A', 'B', 'C', 'D', 'H', 'J',
                                                 'K', 'f', 'k', 'm', 's', 'u'};

// Shows one character.
void ansiLocalChar(uint8_t ch);
// Shows the characters of a text one after the other.
void ansiLocalString(const Text255& text);
// Back to showing text: drops a half-collected sequence and bold and blink.
void ansiLocalReset();

// Carries out a collected sequence t (t[0] is "[", its last character decides
// the action).
void ansiApplySequence(const Text255& t);
// Applies one parameter of an m or J sequence.
void ansiApplyParameter(uint16_t n);

// The emulator's state (for inspection).
const AnsiEmulator& ansiLocalState();
// Tests: the state as at program start, all zero and empty.
void ansiLocalTestReset();
