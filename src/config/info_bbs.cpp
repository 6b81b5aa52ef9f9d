// INFO.BBS and CALLINFO.BBS, two line-oriented drop files.
#include "config/drop_readers.h"
#include "console/local_console.h"

namespace {
constexpr std::size_t infoNameLength = 25;

void setColour(DropFields& f, bool colour) {
  f.graphicsMode = colour ? graphicsAnsi : graphicsPlain;
  f.userColorFlag = colour ? 1 : 0;
}
}  // namespace

void readInfoBbs(uint8_t bbsType, DropFields& f) {
  conStdWriteLn("Opening file \"info.bbs\"");
  DropTextFile in(dropFileName(bbsType, f), "Error in opening \"info.bbs\"");

  const SplitName name = splitName(in.line(1).substr(0, infoNameLength), NameSeparators::spaceAndNul);
  f.userFirstName = name.first;
  f.userLastName = name.last;
  f.baudRate = textToNumber(in.line(2));
  // The port does not decide local mode here; the local flag does.
  f.comPort = static_cast<uint8_t>(textToNumber(in.line(3)));
  f.securityLevel = static_cast<uint16_t>(textToNumber(in.line(4)));
  f.localMode = upperString(in.line(5)) == "TRUE";
  f.minutesLeft = static_cast<int16_t>(textToNumber(in.line(7)));
  // Unlike the local flag, the graphics flag is compared as written.
  setColour(f, in.line(8) == "TRUE");
  in.line(9);
  in.close();
}

void readCallinfoBbs(uint8_t bbsType, DropFields& f) {
  conStdWriteLn("Opening file \"Callinfo.bbs\".");
  DropTextFile in(dropFileName(bbsType, f), "Error in opening \"Callinfo.bbs\"");

  const SplitName name = splitName(in.line(1), NameSeparators::space);
  f.userFirstName = name.first;
  f.userLastName = name.last;
  f.securityLevel = static_cast<uint16_t>(textToNumber(in.line(4)));
  f.minutesLeft = static_cast<int16_t>(textToNumber(in.line(5)));
  setColour(f, upperString(in.line(6)) == "COLOR");
  // A file too short to say "REMOTE" gives a local session.
  f.localMode = upperString(in.line(28)) != "REMOTE";
  f.comPort = static_cast<uint8_t>(textToNumber(characterAt(in.line(29), 4)));
  f.baudRate = textToNumber(in.line(31));
  in.close();
}
