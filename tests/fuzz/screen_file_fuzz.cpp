// The screen file's section display: the first byte of the input is the
// section's marker, the second the caller's graphics mode, the rest is the
// screen file. What a section holds goes through the local ANSI emulator,
// whose cursor must stay inside the window.
#include "fuzz_support.h"
#include "wall/screen_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  fuzzPrepare();
  door.graphicsMode = data[1] % 7;
  fuzzWriteFile("ansi.ans", fuzzBytes(data + 2, size - 2));
  // Without an extension the file is chosen by the graphics mode (and may
  // be missing, which shows a message instead).
  showSection(static_cast<char>(data[0]), "ansi");
  FUZZ_CHECK(fuzzCursorInWindow());
  FUZZ_CHECK(!door.useLocalAnsi);
  showSection(static_cast<char>(data[0]), "ansi.ans");
  FUZZ_CHECK(fuzzCursorInWindow());
  FUZZ_CHECK(!door.useLocalAnsi);
  return 0;
}
