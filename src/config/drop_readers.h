#pragma once
// The readers behind readDropFile, one per drop-file format, and what they
// share: forward reading of a text drop file and small text helpers.
#include <cstdint>
#include <string>
#include <string_view>

#include "config/drop_file.h"
#include "platform/files/dos_file.h"

// Every reader has the same shape so that the dispatcher can keep them in
// one table indexed by the BBS type; most of them ignore the type.
using DropReader = void (*)(uint8_t bbsType, DropFields& fields);

void readDoorSys(uint8_t bbsType, DropFields& fields);
void readDorinfo(uint8_t bbsType, DropFields& fields);
void readPcboard12(uint8_t bbsType, DropFields& fields);
void readPcboard14(uint8_t bbsType, DropFields& fields);
void readInfoBbs(uint8_t bbsType, DropFields& fields);
void readCallinfoBbs(uint8_t bbsType, DropFields& fields);
void readChainTxt(uint8_t bbsType, DropFields& fields);
void readSfdoorsDat(uint8_t bbsType, DropFields& fields);
void readJumperDat(uint8_t bbsType, DropFields& fields);
void readTribbsSys(uint8_t bbsType, DropFields& fields);
void readDoor32Sys(uint8_t bbsType, DropFields& fields);
void localLogon(uint8_t bbsType, DropFields& fields);

// A text drop file read once from the top. Readers ask for the lines they
// use by number; the lines in between are read and passed over, and nothing
// after the last line asked for is read.
class DropTextFile {
 public:
  // A file that cannot be opened ends the program with errorMessage.
  DropTextFile(std::string dosName, std::string_view errorMessage);
  // Line n, counting from 1; n must be beyond every line asked for before.
  // Past the end of the file every line is empty.
  std::string line(int n);
  void close();

 private:
  DosFile file_;
  std::string name_;
  int lastLine_ = 0;
};

// A fixed table from an exact text to a value, with the value for any
// other text.
struct TextValue {
  std::string_view text;
  uint8_t value;
};

template <std::size_t N>
uint8_t lookupText(const TextValue (&table)[N], std::string_view text, uint8_t otherwise) {
  for (const TextValue& entry : table) {
    if (entry.text == text) return entry.value;
  }
  return otherwise;
}

std::string trimTrailingSpaces(std::string_view text);

// The one character at a 1-based position as a text, empty when the text is
// shorter: "COM2" gives "2" at position 4.
std::string characterAt(std::string_view text, std::size_t position);
