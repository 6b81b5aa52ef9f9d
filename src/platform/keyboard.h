#pragma once
// The key queue of the local keyboard. An ordinary key is its character code;
// an extended key (function keys, arrows) is 0 followed by its scan code. The
// sysop's terminal fills the queue whenever the door idles or delays.
#include <cstdint>

void platformPushKey(uint8_t code);
void platformPushExtendedKey(uint8_t scanCode);
// True while any code is unread, including the second code of an extended key.
bool platformKeyPressed();
// The next code; when none is queued, idles until one arrives.
uint8_t platformReadKey();
void platformClearKeys();

// PC scan codes of the keys the terminal decodes.
enum ScanCode : uint8_t {
  scanF1 = 59, scanF2 = 60, scanF3 = 61, scanF4 = 62, scanF5 = 63,
  scanF6 = 64, scanF7 = 65, scanF8 = 66, scanF9 = 67, scanF10 = 68,
  scanHome = 71, scanUp = 72, scanPageUp = 73, scanLeft = 75, scanRight = 77,
  scanEnd = 79, scanDown = 80, scanPageDown = 81, scanInsert = 82, scanDelete = 83,
};
