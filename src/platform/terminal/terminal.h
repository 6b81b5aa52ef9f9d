#pragma once
// The sysop's terminal: draws the screen model through ncursesw (CP437 glyphs
// as Unicode, the 16 PC colours, blink, cursor visibility) and turns its keys
// into the key queue's codes (F1-F10, arrows and the like as scan codes).
// Without a terminal the model runs headless.
#include <cstdint>

#include "platform/text/cp437.h"

// Opens the controlling terminal unless headless mode is asked for
// (SCRAWLMARK_HEADLESS=1) or there is no terminal, or it is the caller's
// line (callerFd names the descriptor the caller's line uses, -1 for none).
// Returns true when a terminal is in use.
bool platformTerminalOpen(int callerFd = -1);
bool platformTerminalActive();
// True when the open found the door in the background of its terminal (a
// job of a shell with job control), where it runs headless and the
// terminal's job control can no longer stop it.
bool platformTerminalInBackground();
// Once the caller's line is known: when it is the terminal in use (a caller
// handed over on the door's own standard input, say), the local screen goes
// headless so that nothing meant for the sysop reaches the caller.
void platformTerminalGiveUpTo(int callerFd);
// True while the sysop's screen is drawn on the terminal that fd refers to.
bool platformTerminalUses(int fd);
// Draws what changed in the model.
void platformTerminalRender();
// Restores the terminal (idempotent).
void platformTerminalClose();

// Key-queue codes of one key as curses reports it (isKeyCode: a KEY_ code,
// otherwise a character): 1 code for an ordinary key, 2 (0 and the scan
// code) for an extended one, none for a key the PC keyboard cannot give.
struct TerminalKeyCodes {
  uint8_t count = 0;
  uint8_t codes[2] = {};
};
TerminalKeyCodes platformTerminalKeyCodes(int wch, bool isKeyCode);

// How a PC attribute is drawn on a terminal of 8 colours and `pairs` colour
// pairs (pair 0 is the terminal's own and not used, so 64 pairs leave one
// combination out: light grey on light grey): the curses colours 0-7 in PC
// order, bold for a bright foreground, or a blank cell. A bright foreground
// on that background is readable on a PC and stays readable, drawn black
// on the grey; grey on grey is unreadable on a PC too and stays blank.
struct EightColourLook {
  uint8_t fore = 7;
  uint8_t back = 0;
  bool bold = false;
  bool blank = false;
};
EightColourLook platformEightColourLook(uint8_t attr, int pairs);
