#pragma once
// The key queue of the local keyboard. An ordinary key is its character code;
// an extended key (function keys, arrows) is 0 followed by its scan code. The
// sysop's terminal fills the queue whenever the door idles or delays.
#include <cstddef>
#include <cstdint>

void platformPushKey(uint8_t code);
void platformPushExtendedKey(uint8_t scanCode);
// How many codes are unread; kept beside the queue, so that the key wait's
// every pass asks it with a load.
extern std::size_t platformKeysQueued;
// True while any code is unread, including the second code of an extended key.
inline bool platformKeyPressed() { return platformKeysQueued != 0; }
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

// Takes the first extended key (0 and its scan code) out of the queue,
// leaving the ordinary keys around it in their order: the waits that are
// not key waits act on the sysop's function keys but keep what was typed
// for the next key wait. False when no extended key is queued.
bool platformTakeExtendedKey(uint8_t& scanCode);

// True when keys can come: there is a sysop's terminal, or keys are
// queued, or a test types on the keyboard itself.
bool platformKeyboardPresent();
// Tests: the keyboard counts as present without a terminal.
void platformSetTestKeyboard(bool present);

// Why platformWaitKey gave up.
enum class KeyWaitEnd : uint8_t {
  key,         // a key came
  hangUp,      // SIGHUP or SIGTERM
  noKeyboard,  // there is no sysop's terminal to type on, or it closed
  deadline,
};
// Waits for a key like platformReadKey, without the door's key wait, but
// never for ever: it gives up on SIGHUP or SIGTERM, when no keyboard is
// left to type on, or at the deadline (milliseconds of platformClock()'s
// monotonic time; 0 for none).
KeyWaitEnd platformWaitKey(uint8_t& code, uint64_t deadlineMs);

