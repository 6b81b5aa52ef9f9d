/*
 * Turns a BBS type number into a filled DropFields: readDropFile picks a reader from a table, the
 * reader parses its format or asks at the keyboard, and the dispatcher then normalises names,
 * node, colour flag and time. The other functions are the tools the readers share: building the
 * file's name, lenient number parsing, name splitting and forward-only line reading. DropFields
 * holds references, so results land directly in the caller's variables. readDoorSys is the one
 * format parsed here.
 */
#include "config/drop_file.h"

#include <limits>

#include "config/control_file.h"
#include "config/drop_readers.h"
#include "console/local_console.h"
#include "platform/host/program_end.h"

namespace {
// The reader of each BBS type; types without a drop file have none.
constexpr DropReader dropReaders[] = {
    nullptr,          // 0
    localLogon,       // 1 LOCAL
    nullptr,          // 2
    readDorinfo,      // 3 QUICK
    readPcboard12,    // 4 PCB12
    readChainTxt,     // 5 WWIV
    readPcboard14,    // 6 PCB15
    readDorinfo,      // 7 RBBS
    readInfoBbs,      // 8 PHOENIX
    readCallinfoBbs,  // 9 CALLINFO
    readPcboard14,    // 10 PCB14
    readDoorSys,      // 11 WC30, DOORSYS
    readSfdoorsDat,   // 12 SPITFIRE
    readJumperDat,    // 13 2AM
    readTribbsSys,    // 14 TRIBBS
    nullptr,          // 15
    readDoor32Sys,    // 16 DOOR32
};

// The drop file of each BBS type, as its reader opens it (after the /P
// path); types without one have none. DORINFOn.DEF takes the node number.
constexpr const char* dropFileNames[] = {
    nullptr,         nullptr,      nullptr,       "DORINFO",    "PCBOARD.SYS", "chain.txt",
    "PCBoard.Sys",   "DORINFO",    "info.bbs",    "callinfo.bbs", "PCBoard.Sys", "DOOR.SYS",
    "SFDOORS.DAT",   "JUMPER.DAT", "TRIBBS.SYS",  nullptr,      "door32.sys",
};
// Both tables are indexed by the same BBS type, so a row added to one needs its partner in the
// other. This checks the lengths only, not that the rows match.
static_assert(std::size(dropFileNames) == std::size(dropReaders));

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
}  // namespace

void readDropFile(uint8_t bbsType, DropFields& f) {
  // Cleared first because not every reader sets a speed: localLogon leaves it alone, so a local
  // session keeps 0.
  f.baudRate = 0;
  if (bbsType < std::size(dropReaders) && dropReaders[bbsType] != nullptr) {
    dropReaders[bbsType](bbsType, f);
  }
  f.userFirstName = upperString(f.userFirstName);
  f.userLastName = upperString(f.userLastName);
  // Runs after the reader because a reader may set the node itself, as readTribbsSys does, and
  // unreadable text there gives 0.
  if (f.nodeNumber == 0) f.nodeNumber = 1;
  // Replaces whatever flag a reader set: modes 3 to 5 give 1, modes 1 and 2 give 0.
  f.userColorFlag = f.graphicsMode >= graphicsAnsi ? 1 : 0;
  // A negative time is left alone; only a positive one above the door's
  // limit is cut.
  if (static_cast<int32_t>(f.minutesLeft) > static_cast<int32_t>(f.maxTime)) {
    // The cast cannot wrap: maxTime is below minutesLeft here, so it is under 32767.
    f.minutesLeft = static_cast<int16_t>(f.maxTime);
  }
}

std::string dropFileName(uint8_t bbsType, uint8_t nodeNumber, std::string_view dropFilePath) {
  if (bbsType >= std::size(dropFileNames) || dropFileNames[bbsType] == nullptr) return {};
  // No separator is added, so the path must already end in one.
  std::string name = std::string(dropFilePath) + dropFileNames[bbsType];
  // Node 3 gives "DORINFO3.DEF".
  if (std::string_view(dropFileNames[bbsType]) == "DORINFO") name += numberToText(nodeNumber) + ".DEF";
  return name;
}

std::string dropFileName(uint8_t bbsType, const DropFields& f) {
  return dropFileName(bbsType, f.nodeNumber, f.dropFilePath.str());
}

std::string upperString(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

void dropFileError(std::string_view message, std::string_view detail) { configError(message, detail); }

// Anything malformed gives 0, so callers cannot tell it from a real 0. Leading spaces are skipped
// but a trailing one spoils the number: " 42" is 42, "42 " is 0.
int32_t textToNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Decimal values must fit the signed range; hexadecimal digits are the
  // 32-bit pattern itself, so $FFFFFFFF is -1.
  uint64_t value = 0;
  uint64_t limit = 0;
  if (i < text.size() && text[i] == '$') {
    ++i;
    if (i == text.size()) return 0;
    limit = std::numeric_limits<uint32_t>::max();
    for (; i < text.size(); ++i) {
      if (!isHexDigit(text[i])) return 0;
      value = value * 16 + static_cast<uint64_t>(hexValue(text[i]));
      // Checked after each digit, so value never grows enough to overflow its 64 bits, however
      // long the text.
      if (value > limit) return 0;
    }
  } else {
    if (i == text.size()) return 0;
    // The negative side reaches one further, so "-2147483648" is accepted while "2147483648" gives
    // 0.
    limit = negative ? 2147483648ull : 2147483647ull;
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return 0;
      value = value * 10 + static_cast<uint64_t>(text[i] - '0');
      if (value > limit) return 0;
    }
  }
  const uint32_t bits = static_cast<uint32_t>(value);
  // Negated as unsigned because the lowest value has no positive signed counterpart.
  return static_cast<int32_t>(negative ? 0u - bits : bits);
}

// "MARY ANN LEE" gives "MARY" and "ANNLEE"; a leading separator leaves the first name empty.
SplitName splitName(std::string_view fullName, NameSeparators separators) {
  SplitName name;
  bool seenSeparator = false;
  for (char c : fullName) {
    if (c == ' ' || (c == '\0' && separators == NameSeparators::spaceAndNul)) {
      seenSeparator = true;
    } else if (seenSeparator) {
      name.last.push_back(c);
    } else {
      name.first.push_back(c);
    }
  }
  return name;
}

std::string numberToText(uint16_t number) { return std::to_string(number); }

std::string trimTrailingSpaces(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string characterAt(std::string_view text, std::size_t position) {
  if (position == 0 || position > text.size()) return {};
  return std::string(1, text[position - 1]);
}

DropTextFile::DropTextFile(std::string dosName, std::string_view errorMessage) : name_(std::move(dosName)) {
  // dropFileError does not return, so a constructed object always has its file open.
  if (const uint16_t err = file_.openRead(name_); err != dosOk) dropFileError(errorMessage, dosOpenProblem(err, name_));
}

std::string DropTextFile::line(int n) {
  std::string text;
  while (lastLine_ < n) {
    // BBS software on Linux may write its drop files with LF line ends.
    dosCheck(file_.readLine(text, DosFile::LineEnds::dosOrUnix), name_);
    ++lastLine_;
  }
  return text;
}

void DropTextFile::close() { dosCheck(file_.close(), name_); }

void readDoorSys(uint8_t bbsType, DropFields& f) {
  conStdWriteLn("Opening \"DOOR.SYS\".");
  DropTextFile in(dropFileName(bbsType, f), "Cannot load DOOR.SYS");

  // "COM2:" loses "COM", then the colon after the digit.
  std::string port = in.line(1);
  // "COM2:" becomes "2:" and then "2"; "COM0:" ends as port 0, which means local. A line of three
  // characters or fewer becomes empty and also counts as port 0.
  port.erase(0, 3);
  if (port.size() >= 2) port.erase(1, 1);
  f.comPort = static_cast<uint8_t>(textToNumber(port));
  f.localMode = f.comPort == 0;

  f.baudRate = textToNumber(in.line(5));

  const SplitName name = splitName(upperString(in.line(10)), NameSeparators::space);
  f.userFirstName = name.first;
  f.userLastName = name.last;

  f.securityLevel = static_cast<uint16_t>(textToNumber(in.line(15)));
  f.minutesLeft = static_cast<int16_t>(textToNumber(in.line(19)));

  static constexpr TextValue graphics[] = {{"GR", graphicsAnsi}, {"RIP", graphicsRip}};
  // The match is exact, so lower-case "gr" gives plain text.
  f.graphicsMode = lookupText(graphics, in.line(20), graphicsPlain);
  in.close();
}
