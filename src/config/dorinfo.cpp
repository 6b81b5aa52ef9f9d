// DORINFOn.DEF, n being the node number.
#include <algorithm>

#include "config/drop_readers.h"

namespace {
constexpr uint8_t typeQuick = 3;

bool onlyDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "2400 BAUD,N,8,1": the speed is the text up to two characters before
// "BAUD"; a line without "BAUD" (such as "LOCAL") gives no speed at all,
// unless it is a number alone ("57600"), as BBS software of today writes
// it: that is the speed.
int32_t dorinfoSpeed(std::string_view line) {
  const std::string bare = trimTrailingSpaces(line.substr(std::min(line.find_first_not_of(' '), line.size())));
  if (onlyDigits(bare)) return textToNumber(bare);
  const std::string upper = upperString(line);
  const std::size_t found = upper.find("BAUD");
  const std::size_t position = found == std::string::npos ? 0 : found + 1;
  std::string speed = position >= 3 ? upper.substr(0, position - 2) : std::string();
  if (!speed.empty() && speed[0] == ' ') speed.erase(0, 1);
  return textToNumber(speed);
}
}  // namespace

void readDorinfo(uint8_t bbsType, DropFields& f) {
  // This BBS counts its graphics codes one step lower than the others.
  if (bbsType == typeQuick) f.color1Flag = 1;

  const std::string node = numberToText(f.nodeNumber);
  DropTextFile in(dropFileName(bbsType, f), "Can't open DORINFO" + node + ".DEF");
  f.localMode = false;

  // "COM2": the digit alone; a line too short to hold one gives port 0.
  f.comPort = static_cast<uint8_t>(textToNumber(characterAt(in.line(4), 4)));
  if (f.comPort == 0) f.localMode = true;

  f.baudRate = dorinfoSpeed(in.line(5));
  if (f.baudRate == 0) f.localMode = true;

  f.userFirstName = in.line(7);
  f.userLastName = in.line(8);

  uint8_t graphics = static_cast<uint8_t>(textToNumber(trimTrailingSpaces(in.line(10))));
  graphics = static_cast<uint8_t>(graphics + 1);
  if (f.color1Flag != 0) graphics = static_cast<uint8_t>(graphics + 1);
  f.graphicsMode = graphics;

  f.securityLevel = static_cast<uint16_t>(textToNumber(trimTrailingSpaces(in.line(11))));
  f.minutesLeft = static_cast<int16_t>(textToNumber(trimTrailingSpaces(in.line(12))));
  in.close();
}
