// The local ANSI emulator over arbitrary bytes: the first four bytes of the
// input choose a window (as the door sets one for the session, the chat or
// the status line), the rest goes to ansiLocalChar one byte at a time. After
// every byte the cursor must be inside the window and the collected
// sequence within its 255 characters.
#include "console/ansi_emulator.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  fuzzPrepare();
  ansiLocalTestReset();
  ScreenModel& screen = platformScreen();
  const int x1 = 1 + data[0] % ScreenModel::columns;
  const int y1 = 1 + data[1] % ScreenModel::rows;
  const int x2 = x1 + data[2] % (ScreenModel::columns - x1 + 1);
  const int y2 = y1 + data[3] % (ScreenModel::rows - y1 + 1);
  screen.setWindow(x1, y1, x2, y2);
  FUZZ_CHECK(screen.windowLeft() == x1 && screen.windowBottom() == y2);
  for (size_t i = 4; i < size; ++i) {
    ansiLocalChar(data[i]);
    FUZZ_CHECK(fuzzCursorInWindow());
    FUZZ_CHECK(ansiLocalState().escText.size() <= 255);
  }
  return 0;
}
