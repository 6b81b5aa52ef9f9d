/*
 * Echoes the keys of sysop and caller to both screens through one loop, with a colour for each
 * side and word wrap. Rows 19 to 24 are reused in two halves of three, so the half just left stays
 * readable while the other is filled. Row and wrap decisions read the local screen's cursor, so
 * each key is echoed before they are made.
 */
#include "door/chat.h"

#include <string>

#include "door/color.h"
#include "door/input.h"
#include "door/output.h"
#include "door/session.h"
#include "platform/screen.h"

namespace {
constexpr char promptChar = static_cast<char>(175);
constexpr uint8_t sysopColor = 11;   // light cyan
constexpr uint8_t callerColor = 14;  // yellow

int cursorColumn() { return platformScreen().whereX(); }
int cursorRow() { return platformScreen().whereY(); }
}  // namespace

void chatClearRows(uint8_t column, uint8_t firstRow, uint8_t lastRow) {
  for (int row = firstRow; row <= lastRow; ++row) {
    doorGotoXY(column, static_cast<uint16_t>(row));
    doorClearEol();
  }
}

// From row 24 it restarts at row 19 with a new prompt; arriving at row 22 clears the lower half.
void chatScroll(uint8_t wrapped) {
  if (cursorRow() == 24) {
    chatClearRows(1, 19, 21);
    doorGotoXY(1, 19);
    doorWrite(std::string(1, promptChar));
  } else if (wrapped == 1) {
    doorWriteLn();
  }
  if (cursorRow() == 22) {
    chatClearRows(1, 22, 24);
    doorGotoXY(1, 22);
  }
}

void doorChat() {
  doorGotoXY(1, 19);
  doorSetColor(0, 6);
  doorWrite(" The SYSOP wants to chat with you.       [ESC] to exit.");
  doorClearEol();
  doorSetColor(7, 0);
  chatClearRows(1, 20, 24);
  doorGotoXY(1, 20);
  doorWrite(std::string(1, promptChar));
  doorSetFore(sysopColor);

  bool lastSide = false;
  int wrapColumn = 0;
  Text255 word;
  uint8_t c = 0;
  do {
    doorGetKey(c);
    // DEL is the Backspace key of today's terminals.
    if (c == 127) c = 8;
    if (door.lastKeyRemote != lastSide) {
      doorSetFore(door.lastKeyRemote ? callerColor : sysopColor);
      lastSide = door.lastKeyRemote;
    }
    doorWrite(std::string(1, static_cast<char>(c)));
    if (c == 8) {
      doorWrite(" \b");
      word.popBack();
    }
    // The CR was already echoed above, so only the line feed is missing.
    if (c == 13) {
      if (cursorRow() > 23) {
        chatScroll(0);
      } else {
        doorWrite("\n");
        if (cursorRow() == 22) chatScroll(0);
        doorWrite(std::string(1, promptChar));
      }
      wrapColumn = 0;
      word.clear();
    }
    if (c != 32 && c != 8 && c != 13) word.append(static_cast<char>(c));
    if (c == 32) {
      wrapColumn = cursorColumn();
      word.clear();
    }
    // After a space wrapColumn is 61, say; 15 more letters reach column 76, are erased back to 61
    // and rewritten on the next row. Zero means no space to break at.
    if (cursorColumn() > 75) {
      if (wrapColumn == 0) {
        chatScroll(1);
      } else {
        while (cursorColumn() > wrapColumn) doorWrite("\b \b");
        chatScroll(1);
        doorWrite(word);
      }
    }
  } while (c != 27);
  doorSetColor(7, 0);
  chatClearRows(1, 19, 24);
}
