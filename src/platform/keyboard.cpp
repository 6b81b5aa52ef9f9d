#include "platform/keyboard.h"

#include <deque>

#include "platform/clock.h"
#include "platform/idle.h"

namespace {
std::deque<uint8_t>& queue() {
  static std::deque<uint8_t> q;
  return q;
}
}  // namespace

void platformPushKey(uint8_t code) { queue().push_back(code); }

void platformPushExtendedKey(uint8_t scanCode) {
  queue().push_back(0);
  queue().push_back(scanCode);
}

// Only the queue is looked at: the terminal fills it whenever the door idles
// or delays, and the key wait idles regularly, so asking stays cheap.
bool platformKeyPressed() { return !queue().empty(); }

uint8_t platformReadKey() {
  while (queue().empty()) {
    // A test clock never brings a key by itself; waiting would hang.
    if (platformClock().isTestClock() && queue().empty()) platformIdle(0);
    if (queue().empty()) platformIdle(platformTimeSliceMs * 5);
  }
  const uint8_t code = queue().front();
  queue().pop_front();
  return code;
}

void platformClearKeys() { queue().clear(); }
