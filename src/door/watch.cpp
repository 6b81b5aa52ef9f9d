#include "door/watch.h"

#include <algorithm>

#include "comm/port_layer.h"
#include "door/inactivity.h"
#include "door/output.h"
#include "door/session.h"
#include "door/status_line.h"
#include "door/sysop_keys.h"
#include "platform/host/clock.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/keyboard.h"
#include "platform/lines/line.h"
#include "platform/setup/line_config.h"
#include "platform/host/program_end.h"

void doorStatusByClock(bool force) {
  if (!door.statusLineOn) return;
  const uint64_t now = platformClock().monotonicMs();
  if (!force && now < door.nextStatusMs) return;
  // Due again when the next second of the caller's time is complete, so
  // that the seconds of the time left never skip one.
  const uint64_t used = now > door.startMs ? now - door.startMs : 0;
  door.nextStatusMs = now + 1000 - used % 1000;
  // Without the sysop's screen nobody sees the row: only the time limit.
  if (door.headless) {
    doorEndIfTimeUp();
  } else {
    doorUpdateStatus();
  }
}

uint64_t doorNextDueMs() {
  uint64_t due = doorInactivityDueMs();
  // The row's next second matters only to a sysop who watches it; the time
  // limit it checks is due at its own moment.
  if (door.statusLineOn) due = std::min(due, platformTerminalActive() ? door.nextStatusMs : doorTimeUpMs());
  return due;
}

void doorWatch() {
  if (platformHangupSignalled()) {
    if (door.localMode) {
      platformEnd(EndReason::stopSignal, 0);
    }
    doorCarrierLost();
  }
  if (!door.localMode && door.portOpen && !doorCarrierPresent()) doorCarrierLost();
  doorStatusByClock(false);
  uint8_t scan = 0;
  while (platformTakeExtendedKey(scan)) {
    if (scan == scanF2) continue;
    doorSysopKey(scan);
  }
}
