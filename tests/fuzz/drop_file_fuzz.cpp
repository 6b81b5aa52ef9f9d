// The text drop files: the first byte of the input picks the BBS type
// (among those whose reader reads a text file), the rest is the file. The
// file always exists, so no reader ends the door (only a file that cannot
// be opened does). The local log-on (type 1) reads the keyboard, not a
// file, and has no place here.
#include "door/startup.h"
#include "fuzz_support.h"

namespace {
struct TextDropFile {
  uint8_t bbsType;
  const char* fileName;
};

// File names as the readers open them (found whatever their case).
constexpr TextDropFile textDropFiles[] = {
    {3, "DORINFO1.DEF"}, {5, "chain.txt"},   {7, "DORINFO1.DEF"}, {8, "info.bbs"},  {9, "callinfo.bbs"},
    {11, "DOOR.SYS"},    {12, "SFDOORS.DAT"}, {13, "JUMPER.DAT"},  {14, "TRIBBS.SYS"},
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzzPrepare();
  const TextDropFile& which = textDropFiles[data[0] % std::size(textDropFiles)];
  fuzzWriteFile(which.fileName, fuzzBytes(data + 1, size - 1));
  door.bbsType = which.bbsType;
  DropFields fields = doorDropFields();
  readDropFile(which.bbsType, fields);
  fuzzCheckDropFields();
  return 0;
}
