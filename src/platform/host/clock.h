#pragma once
// The clock: time of day and millisecond delays. Another clock can be
// installed in the host's place, one whose time moves only when it is told
// to: such a clock says so through delay() and idleForKey().
#include <cstdint>
#include <string>

struct TimeOfDay {
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeOfDay timeOfDay() = 0;
  // Milliseconds from an arbitrary start; never goes backwards.
  virtual uint64_t monotonicMs() = 0;
  // Lets ms of this clock's time pass (see platformDelay): output waiting
  // on a line is flushed, then the door idles until the time has gone.
  virtual void delay(uint32_t ms);
  // One pass of a wait for a key that may last up to ms of this clock's
  // time. A clock whose time passes only when it is told to would never
  // end the wait by itself, so such a clock only looks and returns.
  virtual void idleForKey(uint32_t ms);
  // How long a time-slice release that would sleep ms may sleep; such a
  // clock gives 0 (the release only looks).
  virtual uint32_t releaseSleepMs(uint32_t ms) { return ms; }
};

// The clock in use (the host's, unless a test installed another).
Clock& platformClock();
// Installs a clock; nullptr puts the host clock back.
void platformSetClock(Clock* clock);

TimeOfDay platformTimeOfDay();
// The host's date and time for people to read, in its local time zone:
// "2026-12-22 08:15 UTC".
std::string platformDateTimeText();

// Milliseconds of the host's own monotonic clock, whatever clock is
// installed: for bounds on waits on the host (a line, a drain), which a
// test clock must not stretch.
uint64_t platformHostMs();

// Waits the given milliseconds. Output waiting on a line is flushed first,
// the sysop's screen is brought up to date, and input arriving meanwhile is
// taken in (keys into the key queue), so nothing waits behind a delay.
// The installed clock decides how the time passes (Clock::delay).
void platformDelay(uint32_t ms);
