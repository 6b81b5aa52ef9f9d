#include "console/local_console.h"

#include "platform/terminal/keyboard.h"
#include "platform/host/program_end.h"
#include "platform/terminal/screen.h"

namespace {
uint8_t nextKey(uint64_t deadlineMs) {
  uint8_t c = 0;
  const KeyWaitEnd end = platformWaitKey(c, deadlineMs);
  if (end == KeyWaitEnd::key) return c;
  // Nobody is there to answer: the door ends as on a hang-up, and says so
  // where a sysop who is not watching its screen looks too.
  struct Why { EndReason reason; const char* text; };
  static constexpr Why why[] = {
      {EndReason::done, ""},
      {EndReason::logonSignal, "Hang-up or stop signal at the local log-on, returning to BBS."},
      {EndReason::logonNoKeyboard, "No local keyboard to answer the local log-on that BBSTYPE LOCAL asks for, returning to BBS."},
      {EndReason::logonNoAnswer, "Nobody answered the local log-on, returning to BBS."}};
  const Why& w = why[static_cast<int>(end)];
  ScreenModel& screen = platformScreen();
  screen.lineEnd();
  screen.write(w.text);
  screen.lineEnd();
  platformEnd(w.reason, 0, w.text);
}
}  // namespace

void conStdWrite(std::string_view text) { platformScreen().write(text); }

void conStdWriteLn(std::string_view text) {
  platformScreen().write(text);
  platformScreen().lineEnd();
}

std::string conStdReadLn(std::size_t maxLength, uint64_t deadlineMs) {
  ScreenModel& screen = platformScreen();
  std::string line;
  for (;;) {
    const uint8_t c = nextKey(deadlineMs);
    if (c == 0) {
      nextKey(deadlineMs);  // an extended key has no place in a typed line
      continue;
    }
    if (c == 13) break;
    if (c == 8) {
      if (!line.empty()) {
        line.pop_back();
        screen.write("\b \b");
      }
      continue;
    }
    if (c < 32 || line.size() >= maxLength) continue;
    line.push_back(static_cast<char>(c));
    screen.writeChar(c);
  }
  screen.lineEnd();
  return line;
}
