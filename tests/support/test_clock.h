#pragma once
// A clock whose time moves only when a test advances it, or when the door
// delays: a delay advances it at once instead of sleeping, and a wait for a
// key only looks, since no time would ever pass while it waited.
#include <cstdint>

#include "platform/host/clock.h"
#include "platform/host/idle.h"

class TestClock : public Clock {
 public:
  TestClock(uint16_t hour = 12, uint16_t minute = 0, uint16_t second = 0, uint16_t hundredths = 0) {
    set(hour, minute, second, hundredths);
  }
  TimeOfDay timeOfDay() override {
    constexpr int64_t dayMs = 24ll * 3600 * 1000;
    const uint64_t t = static_cast<uint64_t>(((startOfDayMs_ + static_cast<int64_t>(ms_)) % dayMs + dayMs) % dayMs);
    return TimeOfDay{static_cast<uint16_t>(t / 3600000), static_cast<uint16_t>(t / 60000 % 60),
                     static_cast<uint16_t>(t / 1000 % 60), static_cast<uint16_t>(t / 10 % 100)};
  }
  uint64_t monotonicMs() override { return ms_; }
  // A test's clock may let its peers act on every step.
  virtual void advance(uint32_t ms) { ms_ += ms; }
  void set(uint16_t hour, uint16_t minute, uint16_t second, uint16_t hundredths = 0) {
    startOfDayMs_ = static_cast<int64_t>(((hour * 60ull + minute) * 60ull + second) * 1000ull + hundredths * 10ull);
    ms_ = 0;
  }
  // The time of day jumps (summer time begins or ends, someone sets the
  // clock) while the monotonic clock goes on as it was.
  void shiftTimeOfDay(int64_t ms) { startOfDayMs_ += ms; }

  void delay(uint32_t ms) override {
    platformFlushAll();
    advance(ms);
    platformIdle(0);
  }
  void idleForKey(uint32_t) override { platformIdle(0); }
  uint32_t releaseSleepMs(uint32_t) override { return 0; }

 private:
  int64_t startOfDayMs_ = 0;  // time of day at monotonic 0
  uint64_t ms_ = 0;
};
