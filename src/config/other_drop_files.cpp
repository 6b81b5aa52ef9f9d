// SFDOORS.DAT, JUMPER.DAT and TRIBBS.SYS.
#include "config/drop_readers.h"
#include "console/local_console.h"

void readSfdoorsDat(uint8_t bbsType, DropFields& f) {
  conStdWriteLn("Opening \"SFDOORS.DAT\".");
  DropTextFile in(dropFileName(bbsType, f), "Cannot load SFDOORS.DAT");

  const SplitName name = splitName(upperString(in.line(2)), NameSeparators::space);
  f.userFirstName = name.first;
  f.userLastName = name.last;
  f.baudRate = textToNumber(in.line(5));
  // Only the port decides local mode: a speed of 0 on a port is still remote.
  f.comPort = static_cast<uint8_t>(textToNumber(in.line(6)));
  f.localMode = f.comPort == 0;
  f.minutesLeft = static_cast<int16_t>(textToNumber(in.line(7)));
  f.graphicsMode = upperString(in.line(10)) == "TRUE" ? graphicsAnsi : graphicsPlain;
  f.securityLevel = static_cast<uint16_t>(textToNumber(in.line(11)));
  in.close();
}

void readJumperDat(uint8_t bbsType, DropFields& f) {
  f.localMode = false;
  f.securityLevel = 0;
  conStdWriteLn("Opening JUMPER.DAT");
  DropTextFile in(dropFileName(bbsType, f), "Cannot open JUMPER.DAT");

  f.userFirstName = in.line(5);
  f.userLastName = in.line(6);
  f.minutesLeft = static_cast<int16_t>(textToNumber(in.line(8)));
  f.comPort = static_cast<uint8_t>(textToNumber(in.line(9)));
  if (f.comPort == 0) f.localMode = true;
  f.baudRate = textToNumber(in.line(10));
  if (f.baudRate == 0) f.localMode = true;

  // Graphics without ANSI is the one case of mode 2; ANSI wins over it.
  const bool graphics = in.line(15) == "TRUE";
  const std::string ansi = in.line(16);
  f.graphicsMode = graphicsPlain;
  if (graphics && ansi == "FALSE") f.graphicsMode = graphicsAscii;
  if (ansi == "TRUE") f.graphicsMode = graphicsAnsi;
  in.close();
}

void readTribbsSys(uint8_t bbsType, DropFields& f) {
  f.localMode = false;
  f.securityLevel = 0;
  conStdWriteLn("Opening TRIBBS.SYS");
  DropTextFile in(dropFileName(bbsType, f), "Cannot open TRIBBS.SYS");

  const SplitName name = splitName(upperString(in.line(2)), NameSeparators::space);
  f.userFirstName = name.first;
  f.userLastName = name.last;
  f.graphicsMode = in.line(6) == "Y" ? graphicsAnsi : graphicsPlain;
  f.minutesLeft = static_cast<int16_t>(textToNumber(in.line(7)));
  f.nodeNumber = static_cast<uint8_t>(textToNumber(in.line(11)));
  f.comPort = static_cast<uint8_t>(textToNumber(in.line(12)));
  if (f.comPort == 0) f.localMode = true;
  f.baudRate = textToNumber(in.line(13));
  if (f.baudRate == 0) f.localMode = true;
  // The caller's speed only decides local mode; the port's locked speed is
  // the one the door uses.
  f.baudRate = textToNumber(in.line(14));
  f.lockedBaud = f.baudRate;
  if (f.baudRate == 0) f.localMode = true;
  in.close();
}
