/*
 * Serves time from one installed clock, at first the host's; the default delay runs on that
 * clock's monotonic time, while platformHostMs and platformDateTimeText ask the host directly.
 */
#include "platform/host/clock.h"

#include <chrono>
#include <ctime>

#include "platform/host/idle.h"

namespace {
class HostClock : public Clock {
 public:
  TimeOfDay timeOfDay() override {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // Taken from the same reading as the seconds: 1234567 ms leaves 567, so 56 hundredths.
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return TimeOfDay{static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
                     static_cast<uint16_t>(local.tm_sec), static_cast<uint16_t>(ms / 10)};
  }
  uint64_t monotonicMs() override {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
};

HostClock hostClock;
Clock* current = &hostClock;
}  // namespace

Clock& platformClock() { return *current; }
// The pointer is kept but not owned, so a clock must outlive its installation; current is never
// null.
void platformSetClock(Clock* clock) { current = clock ? clock : &hostClock; }
TimeOfDay platformTimeOfDay() { return current->timeOfDay(); }
uint64_t platformHostMs() { return hostClock.monotonicMs(); }

std::string platformDateTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[64] = "";
  if (::localtime_r(&now, &local) == nullptr) return "";
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M %Z", &local);
  return text;
}

void Clock::delay(uint32_t ms) {
  const uint64_t end = monotonicMs() + ms;
  platformFlushAll();
  // platformIdle returns early on input or a signal, so the loop waits again for the remainder;
  // testing now < end keeps the unsigned subtraction from wrapping.
  for (uint64_t now = monotonicMs(); now < end; now = monotonicMs()) {
    platformIdle(static_cast<uint32_t>(end - now));
  }
}

void Clock::idleForKey(uint32_t ms) { platformIdle(ms); }

void platformDelay(uint32_t ms) { platformClock().delay(ms); }
