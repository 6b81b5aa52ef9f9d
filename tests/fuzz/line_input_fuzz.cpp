// Line input with stacked commands, fed from the key queue: the input is
// what the sysop types (a 0 byte and the next one form an extended key).
// Every line handed out, typed or stacked, holds at most 255 characters and
// only printable ones and tabs: control codes typed become ".", and
// backspace and Enter edit and end the line.
//
// Function keys F1-F10 run the sysop's functions (chat, eject, time) and
// are left out: eject ends the door on purpose, and a chat waits for its
// own keys. When the queue runs dry an Enter is typed, so that a line input
// whose stacked command was empty does not wait for ever.
#include "door/input.h"
#include "fuzz_support.h"

namespace {
bool sysopFunctionKey(uint8_t scan) { return scan >= scanF1 && scan <= scanF10; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzPrepare();
  for (size_t i = 0; i < size; ++i) {
    if (data[i] != 0) {
      platformPushKey(data[i]);
    } else if (i + 1 < size) {
      if (!sysopFunctionKey(data[i + 1])) platformPushExtendedKey(data[i + 1]);
      ++i;
    }
  }
  platformPushKey('\r');
  // Each pass takes a stacked command or at least one key.
  for (size_t pass = 0; pass <= 4 * size + 8 && (platformKeyPressed() || !door.stackedInput.empty()); ++pass) {
    if (!platformKeyPressed()) platformPushKey('\r');
    std::string line;
    doorInputLine(line);
    FUZZ_CHECK(line.size() <= 255);
    for (char c : line) FUZZ_CHECK(c == '\t' || (c >= 32 && c <= 126));
    FUZZ_CHECK(fuzzCursorInWindow());
  }
  FUZZ_CHECK(!platformKeyPressed() && door.stackedInput.empty());
  return 0;
}
