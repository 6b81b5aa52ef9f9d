/*
 * Holds the unread key codes in one byte queue shared by the whole program: the push functions
 * append, and the waits idle the clock until a code is there to take from the front. Each change
 * is followed by counted(), which keeps platformKeysQueued equal to the queue's size.
 */
#include "platform/terminal/keyboard.h"

#include <deque>

#include "platform/host/clock.h"
#include "platform/host/idle.h"
#include "platform/host/hangup_signal.h"
#include "platform/terminal/terminal.h"

std::size_t platformKeysQueued = 0;

namespace {
std::deque<uint8_t>& queue() {
  static std::deque<uint8_t> q;
  return q;
}
// After every change to the queue.
void counted() { platformKeysQueued = queue().size(); }
}  // namespace

namespace {
bool testKeyboard = false;
}  // namespace

bool platformKeyboardPresent() { return testKeyboard || platformKeysQueued != 0 || platformTerminalActive(); }
void platformSetTestKeyboard(bool present) { testKeyboard = present; }

void platformPushKey(uint8_t code) {
  queue().push_back(code);
  counted();
}

void platformPushExtendedKey(uint8_t scanCode) {
  queue().push_back(0);
  queue().push_back(scanCode);
  counted();
}

// An extended key takes two calls: the first returns 0, the next its scan code.
uint8_t platformReadKey() {
  while (queue().empty()) platformClock().idleForKey(platformTimeSliceMs * 5);
  const uint8_t code = queue().front();
  queue().pop_front();
  counted();
  return code;
}

void platformClearKeys() {
  queue().clear();
  counted();
}

bool platformTakeExtendedKey(uint8_t& scanCode) {
  auto& q = queue();
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (*it != 0) continue;
    // A 0 at the very end has no scan code behind it yet, so it stays queued.
    if (it + 1 == q.end()) return false;
    scanCode = *(it + 1);
    // Both codes go together: 65, 0, 59, 66 yields 59 and leaves 65, 66.
    q.erase(it, it + 2);
    counted();
    return true;
  }
  return false;
}

KeyWaitEnd platformWaitKey(uint8_t& code, uint64_t deadlineMs) {
  Clock& clock = platformClock();
  // A queued key wins over a hangup or a passed deadline; code is set only when key is returned.
  while (queue().empty()) {
    if (platformHangupSignalled()) return KeyWaitEnd::hangUp;
    // Keys come only from the sysop's terminal; without one (or once it
    // closed) nobody can answer.
    if (!platformKeyboardPresent()) return KeyWaitEnd::noKeyboard;
    if (deadlineMs != 0 && clock.monotonicMs() >= deadlineMs) return KeyWaitEnd::deadline;
    clock.idleForKey(platformTimeSliceMs * 5);
  }
  code = queue().front();
  queue().pop_front();
  counted();
  return KeyWaitEnd::key;
}
