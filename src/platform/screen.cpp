/*
 * Keeps a grid of character cells, a window and a cursor in absolute 1-based coordinates, and
 * records what has changed for whoever draws it. Text passes from write through writeChar, which
 * acts on control codes and hands the rest to put; put may go on to newLine and scrollUp. Storing
 * cells marks their row through touch, while a bare cursor move sets only the overall flag.
 * markDrawn clears both kinds of mark.
 */
#include "platform/screen.h"

void ScreenModel::reset() {
  cells_.fill(ScreenCell{});
  winX1_ = 1; winY1_ = 1; winX2_ = columns; winY2_ = rows;
  curX_ = 1; curY_ = 1;
  attr_ = 0x07;
  cursorStart_ = 14; cursorEnd_ = 15;
  videoMode_ = 3;
  videoModeSets_ = 0;
  bells_ = 0;
  dirty_.fill(true);
  anyDirty_ = true;
}

void ScreenModel::setWindow(int x1, int y1, int x2, int y2) {
  // The loops and the cursor arithmetic index cells_ without checks of their own, so a rectangle
  // reaching outside the screen must never be stored.
  if (x1 < 1 || y1 < 1 || x2 > columns || y2 > rows || x1 > x2 || y1 > y2) return;
  winX1_ = x1; winY1_ = y1; winX2_ = x2; winY2_ = y2;
  curX_ = x1; curY_ = y1;
}

void ScreenModel::clearWindow() {
  for (int y = winY1_; y <= winY2_; ++y) {
    for (int x = winX1_; x <= winX2_; ++x) cells_[(y - 1) * columns + (x - 1)] = ScreenCell{' ', attr_};
    touch(y);
  }
  curX_ = winX1_;
  curY_ = winY1_;
}

void ScreenModel::clearEol() {
  for (int x = curX_; x <= winX2_; ++x) cells_[(curY_ - 1) * columns + (x - 1)] = ScreenCell{' ', attr_};
  touch(curY_);
}

void ScreenModel::gotoXY(int x, int y) {
  // In a window whose left edge is 10, x = 1 gives 10 + 1 - 1 = 10.
  const int ax = winX1_ + x - 1;
  const int ay = winY1_ + y - 1;
  if (x < 1 || y < 1 || ax > winX2_ || ay > winY2_) return;
  curX_ = ax;
  curY_ = ay;
  anyDirty_ = true;  // the cursor moved
}

void ScreenModel::scrollUp() {
  // Rows go top down, so that each is copied before it is overwritten; y * columns is already the
  // row below, as the index counts from 0.
  for (int y = winY1_; y < winY2_; ++y) {
    for (int x = winX1_; x <= winX2_; ++x) {
      cells_[(y - 1) * columns + (x - 1)] = cells_[y * columns + (x - 1)];
    }
    touch(y);
  }
  for (int x = winX1_; x <= winX2_; ++x) cells_[(winY2_ - 1) * columns + (x - 1)] = ScreenCell{' ', attr_};
  touch(winY2_);
}

void ScreenModel::newLine() {
  curX_ = winX1_;
  if (curY_ < winY2_) {
    ++curY_;
  } else {
    scrollUp();
  }
  anyDirty_ = true;
}

void ScreenModel::put(uint8_t c) {
  cells_[(curY_ - 1) * columns + (curX_ - 1)] = ScreenCell{c, attr_};
  touch(curY_);
  if (curX_ < winX2_) {
    ++curX_;
  } else {
    // The wrap happens at once, so filling the window's bottom right cell scrolls it.
    newLine();
  }
}

void ScreenModel::writeChar(uint8_t c) {
  switch (c) {
    case 13: curX_ = winX1_; anyDirty_ = true; break;
    case 10:
      // A line feed keeps the column, as the PC console does.
      if (curY_ < winY2_) ++curY_; else scrollUp();
      anyDirty_ = true;
      break;
    case 8: if (curX_ > winX1_) --curX_; anyDirty_ = true; break;
    case 7: ++bells_; anyDirty_ = true; break;
    default: put(c); break;
  }
}

void ScreenModel::write(std::string_view text) {
  for (char c : text) writeChar(static_cast<uint8_t>(c));
}

void ScreenModel::lineEnd() { newLine(); }

void ScreenModel::pokeCell(int x, int y, uint8_t c) {
  if (x < 1 || y < 1 || x > columns || y > rows) return;
  cells_[(y - 1) * columns + (x - 1)] = ScreenCell{c, attr_};
  touch(y);
}

void ScreenModel::setTextColor(uint8_t c) {
  // Colour 20 (14h) becomes 84h, which is colour 4 with the blink bit.
  const uint8_t v = c < 16 ? c : static_cast<uint8_t>((c & 0x0F) | 0x80);
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | v);
}

void ScreenModel::setTextBackground(uint8_t b) {
  attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((b & 7) << 4));
}

std::string ScreenModel::rowText(int y) const {
  std::string s;
  s.reserve(columns);
  for (int x = 1; x <= columns; ++x) s.push_back(static_cast<char>(cell(x, y).ch));
  return s;
}

void ScreenModel::setCursorShape(uint8_t start, uint8_t end) {
  cursorStart_ = start;
  cursorEnd_ = end;
  anyDirty_ = true;
}

void ScreenModel::setVideoMode(uint16_t mode) {
  videoMode_ = mode;
  ++videoModeSets_;
  // Setting a text mode clears the screen and resets the window, as the BIOS does.
  const uint8_t keep = attr_;
  // clearWindow fills with attr_, so the default goes in for the clear and the program's own
  // attribute comes back after it.
  attr_ = 0x07;
  winX1_ = 1; winY1_ = 1; winX2_ = columns; winY2_ = rows;
  clearWindow();
  attr_ = keep;
}

void ScreenModel::markDrawn() {
  dirty_.fill(false);
  anyDirty_ = false;
}

