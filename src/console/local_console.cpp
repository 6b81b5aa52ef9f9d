#include "console/local_console.h"

#include "platform/keyboard.h"
#include "platform/screen.h"

void conStdWrite(std::string_view text) { platformScreen().write(text); }

void conStdWriteLn(std::string_view text) {
  platformScreen().write(text);
  platformScreen().lineEnd();
}

std::string conStdReadLn(std::size_t maxLength) {
  ScreenModel& screen = platformScreen();
  std::string line;
  for (;;) {
    const uint8_t c = platformReadKey();
    if (c == 0) {
      platformReadKey();  // an extended key has no place in a typed line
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
