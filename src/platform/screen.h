#pragma once
// The PC's 80x25 text screen and its console operations, as a model: cells of
// a CP437 byte and a PC attribute (bits 0-3 foreground, 4-6 background,
// 7 blink), a window that positions, clearing and scrolling are relative to,
// a cursor with a shape, and the video mode. The sysop's terminal draws this
// model (terminal.h); tests read its cells.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct ScreenCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
};

class ScreenModel {
 public:
  static constexpr int columns = 80;
  static constexpr int rows = 25;

  ScreenModel() { reset(); }
  void reset();

  // Window, in absolute 1-based coordinates. A bad rectangle is ignored.
  void setWindow(int x1, int y1, int x2, int y2);
  int windowLeft() const { return winX1_; }
  int windowTop() const { return winY1_; }
  int windowRight() const { return winX2_; }
  int windowBottom() const { return winY2_; }

  // Fills the window with spaces in the current attribute; cursor to its top left.
  void clearWindow();
  // From the cursor to the window's right edge.
  void clearEol();
  // Window-relative, from 1; a position outside the window is ignored.
  void gotoXY(int x, int y);
  int whereX() const { return curX_ - winX1_ + 1; }
  int whereY() const { return curY_ - winY1_ + 1; }

  // Writes at the cursor in the current attribute. CR, LF, BS and BEL act as
  // controls; writing past the right edge wraps; a line end on the bottom row
  // scrolls the window up one row.
  void writeChar(uint8_t c);
  void write(std::string_view text);
  // Cursor to column 1 of the next row, scrolling at the bottom.
  void lineEnd();
  // Stores a character in the current attribute at an absolute cell and
  // leaves the cursor alone, as a program writing to screen memory does:
  // the way to fill the bottom right cell without scrolling the screen.
  void pokeCell(int x, int y, uint8_t c);

  // attribute := (attribute and 70h) or c', c' = c below 16, else (c and 0Fh) or 80h.
  void setTextColor(uint8_t c);
  // attribute := (attribute and 8Fh) or ((b and 7) * 16).
  void setTextBackground(uint8_t b);
  uint8_t attribute() const { return attr_; }
  void setAttribute(uint8_t a) { attr_ = a; }

  // Absolute cells, 1-based.
  const ScreenCell& cell(int x, int y) const { return cells_[(y - 1) * columns + (x - 1)]; }
  // The characters of an absolute row, as CP437 bytes.
  std::string rowText(int y) const;
  // Absolute cursor position, 1-based.
  int cursorColumn() const { return curX_; }
  int cursorRow() const { return curY_; }

  // Cursor shape as the video BIOS sets it: start and end scan line; bit 5 of
  // the start line hides the cursor.
  void setCursorShape(uint8_t start, uint8_t end);
  uint8_t cursorStart() const { return cursorStart_; }
  uint8_t cursorEnd() const { return cursorEnd_; }
  bool cursorVisible() const { return (cursorStart_ & 0x20) == 0; }

  uint16_t videoMode() const { return videoMode_; }
  void setVideoMode(uint16_t mode);
  int videoModeSets() const { return videoModeSets_; }

  // Bells rung (BEL written) since the last reset; the terminal rings them.
  int bells() const { return bells_; }

  // Changes since the terminal last drew the model.
  bool rowDirty(int y) const { return dirty_[y - 1]; }
  bool anyDirty() const { return anyDirty_; }
  void markDrawn();

 private:
  void put(uint8_t c);
  void newLine();
  void scrollUp();
  void touch(int y) { dirty_[y - 1] = true; anyDirty_ = true; }

  std::array<ScreenCell, columns * rows> cells_{};
  std::array<bool, rows> dirty_{};
  bool anyDirty_ = true;
  int winX1_ = 1, winY1_ = 1, winX2_ = columns, winY2_ = rows;
  int curX_ = 1, curY_ = 1;
  uint8_t attr_ = 0x07;
  uint8_t cursorStart_ = 14, cursorEnd_ = 15;
  uint16_t videoMode_ = 3;
  int videoModeSets_ = 0;
  int bells_ = 0;
};

// The one local screen.
// Inline: every character the door shows locally asks for it.
inline ScreenModel& platformScreen() {
  static ScreenModel screen;
  return screen;
}
