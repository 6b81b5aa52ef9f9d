#pragma once
#include <cstdint>
// What every wait of the door watches, the waits outside the key wait too
// (room on the caller's line, the lock of a save): the carrier and the
// hang-up signals, the caller's time, and the sysop's keys.

// The status row and the time limit, by the clock: refreshes the row
// (which ends the door when the time is up) once another second of the
// caller's time has passed since the last refresh, or at once with force.
// Only while the status line is on.
void doorStatusByClock(bool force);

// The next moment a waiting door has something to do by the clock: the
// inactivity warning or end, the time limit, and with the sysop's screen
// the status row's next second. In milliseconds of platformClock()'s
// monotonic clock; UINT64_MAX when nothing is due.
uint64_t doorNextDueMs();

// One look at everything a wait must notice. Ends the door as a lost
// carrier does when the carrier is gone or SIGHUP or SIGTERM came (a local
// session too), as the time limit does when the caller's time is up, and
// as the eject does on F10. F1, F7 and F8 act as well; F2 is passed over:
// a chat needs the key wait and a line that takes what is typed.
// Registered with the port layer as the hook of its stalled waits.
void doorWatch();
