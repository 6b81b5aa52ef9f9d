#pragma once
// A caller who presses no key for the control file's INACTIVITY minutes is
// warned once, a minute before, and then leaves the door as if the time
// were up. Off (0 minutes) unless the sysop asks for it.
#include <cstdint>

// A key came from either side: the idle time starts again.
void doorNoteActivity();
// Warns or ends the door when the caller has been idle too long.
void doorCheckInactivity();
// When doorCheckInactivity next has something to do (the warning, or the
// end), in milliseconds of platformClock()'s monotonic clock; UINT64_MAX
// when never.
uint64_t doorInactivityDueMs();

constexpr const char* inactivityWarning = "Are you still there? Press a key within a minute or the door closes.";
