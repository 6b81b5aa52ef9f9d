#include "console/local_console.h"

#include "platform/keyboard.h"
#include "platform/program_end.h"
#include "platform/screen.h"

namespace {
uint8_t nextKey(uint64_t deadlineMs) {
  uint8_t c = 0;
  const KeyWaitEnd end = platformWaitKey(c, deadlineMs);
  if (end == KeyWaitEnd::key) return c;
  ScreenModel& screen = platformScreen();
  screen.lineEnd();
  if (end == KeyWaitEnd::noKeyboard) screen.write("No local keyboard to answer at.");
  if (end == KeyWaitEnd::deadline) screen.write("Time is up.");
  screen.lineEnd();
  platformHalt(0);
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
