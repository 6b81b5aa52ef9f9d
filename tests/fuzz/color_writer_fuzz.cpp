// The colour-code writer: the input is a coded text (a wall line, a prompt).
// Cutting it at its codes loses nothing: the pieces and their codes give
// the text back. Writing it, with and without a line end, keeps the local
// cursor inside the window.
#include "fuzz_support.h"
#include "wall/color_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzPrepare();
  const std::string_view text = fuzzBytes(data, size);
  const std::vector<CodedPiece> pieces = splitColorCodes(text);
  FUZZ_CHECK(!pieces.empty() && pieces.back().colorAfter == -1);
  std::string again;
  for (const CodedPiece& p : pieces) {
    again += p.text;
    if (p.colorAfter != -1) {
      FUZZ_CHECK(p.colorAfter >= 1 && p.colorAfter <= 15);
      again += '`';
      again += colorCodeChar(p.colorAfter);
    }
  }
  FUZZ_CHECK(again == text);

  writeCoded(text);
  FUZZ_CHECK(fuzzCursorInWindow());
  writeCodedLine(text);
  FUZZ_CHECK(fuzzCursorInWindow());
  FUZZ_CHECK(door.currentFore <= 31);
  return 0;
}
