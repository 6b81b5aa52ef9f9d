// CHAIN.TXT: the only drop file that names the BBS and its sysop, and the
// only one that gives the time left in seconds.
#include "config/drop_readers.h"
#include "console/local_console.h"

namespace {
// "   3600.00": leading spaces and the point with its two decimals go, the
// seconds are taken to 16 bits without sign and become whole minutes.
int16_t chainMinutes(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && line[start] == ' ') ++start;
  std::string_view seconds = line.substr(start);
  seconds = seconds.substr(0, seconds.size() >= 3 ? seconds.size() - 3 : 0);
  const int32_t value = textToNumber(seconds);
  // A negative time would wrap to more than a thousand minutes: none is left.
  if (value < 0) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(value) / 60);
}
}  // namespace

void readChainTxt(uint8_t bbsType, DropFields& f) {
  conStdWriteLn("Opening file \"Chain.txt\"");
  DropTextFile in(dropFileName(bbsType, f), "Error in opening \"Chain.txt\"");

  const SplitName name = splitName(in.line(2), NameSeparators::space);
  f.userFirstName = name.first;
  f.userLastName = name.last;
  f.securityLevel = static_cast<uint16_t>(textToNumber(in.line(11)));

  const bool ansi = in.line(14) != "0";
  f.graphicsMode = ansi ? graphicsAnsi : graphicsPlain;
  f.userColorFlag = ansi ? 1 : 0;
  f.localMode = in.line(15) == "0";
  f.minutesLeft = chainMinutes(in.line(16));
  f.baudRate = textToNumber(in.line(20));
  f.comPort = static_cast<uint8_t>(textToNumber(in.line(21)));
  f.bbsName = in.line(22);

  // The sysop's name keeps the case in which the BBS wrote it.
  const SplitName sysop = splitName(in.line(23), NameSeparators::space);
  f.sysopFirstName = sysop.first;
  f.sysopLastName = sysop.last;
  in.close();
}
