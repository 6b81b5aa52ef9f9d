/*
 * Measures idle time from the last key on the monotonic clock, warns once per idle spell and then
 * ends the program. The key wait in doorWaitKey drives it: a key restarts the time, and passes
 * without one run the check.
 */
#include "door/inactivity.h"

#include <string>

#include "console/video_adapter.h"
#include "door/color.h"
#include "door/output.h"
#include "door/session.h"
#include "platform/host/clock.h"
#include "platform/host/program_end.h"
#include "platform/terminal/screen.h"

namespace {
uint64_t lastActivityMs = 0;
bool warned = false;
bool started = false;

// The warning comes a minute before the end; with a limit of one minute,
// halfway.
uint64_t warningAfterMs(uint16_t minutes) {
  // The ull factor keeps the product in 64 bits. Five minutes warn after 240000 ms, one minute
  // after 30000.
  const uint64_t limit = minutes * 60000ull;
  return minutes > 1 ? limit - 60000ull : limit / 2;
}

void showWarning() {
  ScreenModel& screen = platformScreen();
  const int x = screen.whereX();
  const int y = screen.whereY();
  // Saved before doorSetColor overwrites them, so the interrupted prompt continues in its own
  // colours and place.
  const uint8_t fore = door.currentFore;
  const uint8_t back = door.currentBack;
  doorGotoXY(1, 24);
  doorSetColor(14, 0);
  doorWrite(inactivityWarning);
  doorClearEol();
  doorSetColor(fore, back);
  doorGotoXY(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}
}  // namespace

void doorNoteActivity() {
  lastActivityMs = platformClock().monotonicMs();
  warned = false;
  started = true;
}

uint64_t doorInactivityDueMs() {
  if (door.inactivityMinutes == 0 || !started) return UINT64_MAX;
  const uint64_t limit = door.inactivityMinutes * 60000ull;
  return lastActivityMs + (warned ? limit : warningAfterMs(door.inactivityMinutes));
}

void doorCheckInactivity() {
  if (door.inactivityMinutes == 0) return;
  const uint64_t now = platformClock().monotonicMs();
  // The first check only starts the clock; otherwise idle would be counted from zero.
  if (!started) {
    doorNoteActivity();
    return;
  }
  const uint64_t idle = now - lastActivityMs;
  // Tested before the warning, so a late check past the limit ends without one.
  if (idle >= door.inactivityMinutes * 60000ull) {
    showNormalCursor();
    doorWriteLn();
    platformEnd(EndReason::inactivity, 0);
  }
  if (!warned && idle >= warningAfterMs(door.inactivityMinutes)) {
    warned = true;
    showWarning();
  }
}
