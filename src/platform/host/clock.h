#pragma once
// The clock: time of day and millisecond delays. Tests install a TestClock
// whose time moves only when they advance it (or when the door delays).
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
  // True for a clock that a test steers: delays then advance it instead of
  // sleeping.
  virtual bool isTestClock() const { return false; }
  virtual void advance(uint32_t ms) { (void)ms; }
};

class TestClock : public Clock {
 public:
  TestClock(uint16_t hour = 12, uint16_t minute = 0, uint16_t second = 0, uint16_t hundredths = 0);
  TimeOfDay timeOfDay() override;
  uint64_t monotonicMs() override { return ms_; }
  bool isTestClock() const override { return true; }
  void advance(uint32_t ms) override { ms_ += ms; }
  void set(uint16_t hour, uint16_t minute, uint16_t second, uint16_t hundredths = 0);

 private:
  uint64_t startOfDayMs_ = 0;  // time of day at monotonic 0
  uint64_t ms_ = 0;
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
void platformDelay(uint32_t ms);
