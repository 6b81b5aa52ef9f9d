/*
 * Turns a local scan code into a sysop function and runs it; scan code 68, for example, runs
 * function 10. The key reference carries the result back: 0 when nothing is left to handle, 3
 * after a chat.
 */
#include "door/sysop_keys.h"

#include "door/chat.h"
#include "door/session.h"
#include "door/status_line.h"
#include "platform/host/program_end.h"

void doorSysopKey(uint8_t& key) {
  // F1 to F10 are scan codes 59 to 68.
  if (key >= 59 && key <= 68) {
    doorSysopFunction(key, static_cast<uint8_t>(key - 58));
  } else {
    key = 0;
  }
}

void doorSysopFunction(uint8_t& key, uint8_t function) {
  key = 0;
  switch (function) {
    case 1: doorToggleHelp(); break;
    case 2:
      // Keeps F2 pressed during a chat from starting a second one inside it.
      if (!door.inChat) {
        door.inChat = true;
        doorChat();
        door.inChat = false;
        key = 3;
      }
      break;
    case 7: door.timeAdjust = static_cast<int16_t>(door.timeAdjust + 5); break;
    case 8: door.timeAdjust = static_cast<int16_t>(door.timeAdjust - 5); break;
    case 10:
      doorEject();
      platformEnd(EndReason::ejected, 0);
    default: break;
  }
}
