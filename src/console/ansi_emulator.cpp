#include "console/ansi_emulator.h"

#include <algorithm>

#include "platform/terminal/screen.h"

// The screen's cursor moves are checked against the full 80 by 25 screen,
// not against the window: that is how ANSI screens drawn for the caller's
// terminal expect it.
static constexpr int maxRow = 25;
static constexpr int maxColumn = 80;

static AnsiEmulator& state() {
  static AnsiEmulator emulator;
  return emulator;
}

const AnsiEmulator& ansiLocalState() { return state(); }

void ansiLocalTestReset() { state() = AnsiEmulator{}; }

static bool isDigit(char c) { return c >= '0' && c <= '9'; }

static bool isTerminator(char c) {
  return std::find(escTerminators.begin(), escTerminators.end(), c) != escTerminators.end();
}

// Reads the one- or two-digit number starting at t[i] (a digit); i is left
// on its last digit, so a third digit starts the next number.
static uint16_t readNumber(const Text255& t, std::size_t& i) {
  uint16_t n = static_cast<uint16_t>(t[i] - '0');
  if (i + 1 < t.size() && isDigit(t[i + 1])) {
    ++i;
    n = static_cast<uint16_t>(n * 10 + (t[i] - '0'));
  }
  return n;
}

// The count of a cursor move: the number right after "[", 1 without one.
static int moveCount(const Text255& t) {
  std::size_t i = 1;
  if (i < t.size() && isDigit(t[i])) return readNumber(t, i);
  return 1;
}

static void applyCursorPosition(const Text255& t) {
  std::size_t i = 1;
  int row = 1;
  if (i < t.size() && isDigit(t[i])) {
    row = readNumber(t, i);
    ++i;
  }
  // One character after the row, normally ";", is skipped whatever it is.
  ++i;
  int column = 1;
  if (i < t.size() && isDigit(t[i])) column = readNumber(t, i);
  platformScreen().gotoXY(column, row);
}

static void applyAttributes(const Text255& t) {
  AnsiEmulator& e = state();
  ScreenModel& screen = platformScreen();
  for (std::size_t i = 1; i + 1 < t.size(); ++i) {
    if (isDigit(t[i])) ansiApplyParameter(readNumber(t, i));
  }

  // Both forms of the current foreground, taken when each step runs: the
  // reset steps may change the index.
  auto bright = [&e] { return ansiToPcBright[e.emuFgIndex & 7]; };
  auto normal = [&e] { return ansiToPcNormal[e.emuFgIndex & 7]; };
  if (e.resetSeen) {
    if (!e.fgSeen && !e.bgSeen) {
      screen.setTextColor(7);
      screen.setTextBackground(0);
      e.emuFgIndex = 7;
    }
    if (!e.fgSeen && e.bgSeen) {
      screen.setTextColor(7);
      e.emuFgIndex = 7;
    }
    if (e.boldOn && !e.fgSeen) screen.setTextColor(bright());
    if (e.blinkOn && !e.fgSeen) screen.setTextColor(static_cast<uint8_t>(normal() + 128));
    if (e.blinkOn && e.boldOn && !e.fgSeen) screen.setTextColor(static_cast<uint8_t>(bright() + 128));
    if (e.fgSeen && !e.bgSeen) screen.setTextBackground(0);
  }
  if (!e.attrSeen) screen.setTextColor(bright());
  if (e.boldOn && !e.fgSeen) screen.setTextColor(bright());
  e.resetSeen = false;
  e.attrSeen = false;
  e.fgSeen = false;
  e.bgSeen = false;
}

void ansiApplyParameter(uint16_t n) {
  AnsiEmulator& e = state();
  ScreenModel& screen = platformScreen();
  if (n == 0) {
    e.resetSeen = true;
    e.attrSeen = true;
    e.boldOn = false;
    e.blinkOn = false;
  } else if (n == 1) {
    e.boldOn = true;
  } else if (n == 2) {
    screen.clearWindow();
    e.attrSeen = true;
  } else if (n == 5) {
    e.blinkOn = true;
    e.attrSeen = true;
  } else if (n >= 30 && n <= 37) {
    e.attrSeen = true;
    e.fgSeen = true;
    e.emuFgIndex = static_cast<uint16_t>(n - 30);
    const uint8_t c = e.boldOn ? ansiToPcBright[n - 30] : ansiToPcNormal[n - 30];
    screen.setTextColor(static_cast<uint8_t>(e.blinkOn ? c + 128 : c));
  } else if (n >= 40 && n <= 47) {
    e.attrSeen = true;
    e.bgSeen = true;
    screen.setTextBackground(ansiToPcNormal[n - 40]);
  }
}

void ansiApplySequence(const Text255& t) {
  if (t.empty()) return;
  AnsiEmulator& e = state();
  ScreenModel& screen = platformScreen();
  const int x = screen.whereX();
  const int y = screen.whereY();
  switch (t[t.size() - 1]) {
    case 'K':
    case 'k':
      screen.clearEol();
      break;
    case 's':
      e.savedCursorX = static_cast<uint16_t>(x);
      e.savedCursorY = static_cast<uint16_t>(y);
      break;
    case 'u':
      screen.gotoXY(e.savedCursorX, e.savedCursorY);
      break;
    case 'A':
      if (int n = moveCount(t); y - n >= 1) screen.gotoXY(x, y - n);
      break;
    case 'B':
      if (int n = moveCount(t); y + n <= maxRow) screen.gotoXY(x, y + n);
      break;
    case 'C':
      if (int n = moveCount(t); x + n <= maxColumn) screen.gotoXY(x + n, y);
      break;
    case 'D':
      if (int n = moveCount(t); x - n >= 1) screen.gotoXY(x - n, y);
      break;
    case 'H':
    case 'f':
      applyCursorPosition(t);
      break;
    case 'm':
    case 'J':
      applyAttributes(t);
      break;
    default:
      // Not a sequence this emulator knows: show what was collected.
      screen.write(t);
      screen.lineEnd();
      break;
  }
}

void ansiLocalChar(uint8_t ch) {
  AnsiEmulator& e = state();
  ScreenModel& screen = platformScreen();
  if (ch == 0x0C) {
    screen.clearWindow();
    return;
  }
  if (ch == 0x09) {
    // At least one space, then on to the next multiple of 8. The bound only
    // matters in a window too narrow to reach any tab stop.
    int written = 0;
    do {
      screen.writeChar(' ');
      ++written;
    } while (screen.whereX() % 8 != 0 && written < ScreenModel::columns + 8);
    return;
  }
  if (ch == 0x1B) {
    // An ESC inside an unfinished sequence does not start a new one: what
    // follows is appended to the text collected so far.
    e.inEscape = true;
    e.escJustSeen = true;
    return;
  }
  if (!e.inEscape) {
    screen.writeChar(ch);
    return;
  }
  if (e.escJustSeen && ch != '[') {
    // Not a control sequence: the ESC shows as its glyph, the character
    // after it is dropped.
    e.blinkOn = false;
    e.boldOn = false;
    e.inEscape = false;
    e.escText.clear();
    screen.writeChar(0x1B);
    return;
  }
  e.escJustSeen = false;
  e.escText.append(static_cast<char>(ch));
  if (ch == 0x0D) {
    e.inEscape = false;
    e.escText.clear();
    return;
  }
  if (isTerminator(static_cast<char>(ch))) {
    e.inEscape = false;
    ansiApplySequence(e.escText);
    e.escText.clear();
  }
}

void ansiLocalString(const Text255& text) {
  for (char c : text.str()) ansiLocalChar(static_cast<uint8_t>(c));
}

void ansiLocalReset() {
  AnsiEmulator& e = state();
  e.inEscape = false;
  e.escText.clear();
  e.boldOn = false;
  e.blinkOn = false;
}
