// PCBOARD.SYS, the binary record: the first byte of the input picks one of
// the three BBS types that read it, the rest is the file. A file shorter
// than the 128-byte record ends the door with a read error on purpose
// (exit code 100), so such inputs are passed over.
#include "door/startup.h"
#include "fuzz_support.h"

namespace {
constexpr uint8_t pcboardTypes[] = {4, 6, 10};
constexpr size_t recordSize = 128;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + recordSize) return 0;
  fuzzPrepare();
  const uint8_t bbsType = pcboardTypes[data[0] % std::size(pcboardTypes)];
  fuzzWriteFile("PCBOARD.SYS", fuzzBytes(data + 1, size - 1));
  door.bbsType = bbsType;
  DropFields fields = doorDropFields();
  readDropFile(bbsType, fields);
  fuzzCheckDropFields();
  FUZZ_CHECK(door.graphicsMode == 1 || door.graphicsMode == 3 || door.graphicsMode == 5);
  return 0;
}
