#pragma once
// The sysop's status row (row 25): caller, program and node, and the time
// left, which is also where the time limit is enforced.
#include <cstdint>

// The time between two readings of the monotonic clock (milliseconds),
// in whole hours, minutes and seconds.
void doorElapsed(uint64_t nowMs, uint64_t startMs, uint16_t& hours, uint16_t& minutes, uint16_t& seconds);
int16_t doorTimeLeft();
// When doorTimeLeft falls below 1, in milliseconds of platformClock()'s
// monotonic clock (as things stand: F7 and F8 move it).
uint64_t doorTimeUpMs();
void doorToggleHelp();
void doorUpdateStatus();
// The time limit alone: ends the door as doorUpdateStatus does when the
// caller's time is up.
void doorEndIfTimeUp();
void doorEject();
