#include "config/control_file.h"

#include "config/command_line.h"
#include "config/drop_file.h"
#include "console/local_console.h"
#include "platform/host/clock.h"
#include "platform/files/dos_file.h"
#include "platform/host/program_end.h"
#include "platform/setup/sysop_report.h"

namespace {
constexpr std::size_t maxWord = 80;
constexpr std::string_view fallbackCtlName = "lintel.ctl";
constexpr int exitNoControlFile = 104;
constexpr uint32_t errorPauseMs = 2000;
constexpr char bell = 7;
// The control file the last read opened: one of the door's own files.
std::string openedControlFile;

std::size_t skipSpaces(std::string_view line, std::size_t i) {
  while (i < line.size() && line[i] == ' ') ++i;
  return i;
}

std::size_t skipWord(std::string_view line, std::size_t i) {
  while (i < line.size() && line[i] != ' ') ++i;
  return i;
}

// The parts of one keyword line that a key may use.
struct KeyLine {
  std::string value;   // word 2, upper case
  std::string value3;  // word 3, upper case
  std::string text;    // the rest of the line after the key, as written
  std::string_view line;
};

struct BbsTypeWord {
  std::string_view word;
  uint8_t bbsType;
};

// No word selects type 2.
constexpr BbsTypeWord bbsTypeWords[] = {
    {"LOCAL", 1},  {"QUICK", 3},    {"PCB12", 4},  {"WWIV", 5},     {"PCB15", 6},
    {"RBBS", 7},   {"PHOENIX", 8},  {"CALLINFO", 9}, {"PCB14", 10}, {"WC30", 11},
    {"DOORSYS", 11}, {"SPITFIRE", 12}, {"2AM", 13},  {"TRIBBS", 14},
    {"DOOR32", 16},
};

void setBbsType(ControlFields& f, const KeyLine& k) {
  for (const BbsTypeWord& entry : bbsTypeWords) {
    if (entry.word == k.value) {
      f.bbsType = entry.bbsType;
      return;
    }
  }
  invalidParameter();
}

void setStatus(ControlFields& f, const KeyLine& k) {
  if (k.value == "ON") {
    f.statusLineOn = 1;
  } else if (k.value == "OFF") {
    f.statusLineOn = 0;
  } else {
    invalidParameter();
  }
}

// PORTn takes its base address as bare hexadecimal digits: "2F8" is 2F8h,
// while "$2F8" or "0x2F8" are not numbers and give 0.
template <int Port>
void setPort(ControlFields& f, const KeyLine& k) {
  f.portBase[Port - 1] = static_cast<uint16_t>(textToNumber("$" + k.value));
  f.portIrq[Port - 1] = static_cast<uint8_t>(textToNumber(k.value3));
}

// The caller's character set: CP437 as the PC sends it, or UTF-8 for
// today's terminals.
void setCharset(ControlFields& f, const KeyLine& k) {
  if (!charsetFromWord(k.value, f.callerCharset)) invalidParameter();
}

// EXPORT FORMAT PATH adds one live copy of the wall. Unlike the other keys
// it may stand more than once. The path keeps its case and may be longer
// than a word (up to the line's 255 characters).
void addExport(ControlFields& f, const KeyLine& k);
void addExportTo(std::vector<ExportLine>& exports, const KeyLine& k);

// The rest of the line after the key, as written, up to the line's 255
// characters (a path may be longer than a word).
std::string fullRest(std::string_view line) {
  const std::size_t start = skipSpaces(line, skipWord(line, skipSpaces(line, 0)));
  std::size_t end = line.size();
  while (end > start && line[end - 1] == ' ') --end;
  return std::string(line.substr(start, end - start));
}

struct EchoKeyRule {
  std::string_view key;
  std::string EchoKeys::*field;
  bool wholeText;  // the rest of the line as written; else word 2, upper case
};

constexpr EchoKeyRule echoKeyRules[] = {
    {"ECHOAREA", &EchoKeys::area, false},         {"ECHOADDRESS", &EchoKeys::address, false},
    {"ECHOUPLINK", &EchoKeys::uplink, false},     {"ECHOPASSWORD", &EchoKeys::password, true},
    {"ECHOINBOUND", &EchoKeys::inbound, true},    {"ECHOOUTBOUND", &EchoKeys::outbound, true},
    {"ECHOORIGIN", &EchoKeys::origin, true},      {"ECHOLIMIT", &EchoKeys::limit, false},
};

// Sets the echo key of the line; false when it is none of them.
bool applyEchoKey(EchoKeys& echo, std::string_view key, const KeyLine& k) {
  for (const EchoKeyRule& rule : echoKeyRules) {
    if (rule.key == key) {
      echo.*rule.field = rule.wholeText ? fullRest(k.line) : k.value;
      return true;
    }
  }
  return false;
}

struct KeyRule {
  std::string_view key;
  void (*apply)(ControlFields& fields, const KeyLine& line);
};

constexpr KeyRule keyRules[] = {
    {"SYSOPFIRST", [](ControlFields& f, const KeyLine& k) { f.sysopFirstName = k.text; }},
    {"SYSOPLAST", [](ControlFields& f, const KeyLine& k) { f.sysopLastName = k.text; }},
    {"BBSNAME", [](ControlFields& f, const KeyLine& k) { f.bbsName = k.text; }},
    {"BBSTYPE", setBbsType},
    {"STATUS", setStatus},
    {"FOSSIL", [](ControlFields& f, const KeyLine&) { f.useFossil = 1; }},
    {"XFOSSIL", [](ControlFields& f, const KeyLine&) {
       f.useFossil = 1;
       f.fossilPreset = true;
     }},
    {"LOCKBAUD", [](ControlFields& f, const KeyLine& k) { f.lockedBaud = textToNumber(k.value); }},
    {"PORT1", setPort<1>},
    {"PORT2", setPort<2>},
    {"PORT3", setPort<3>},
    {"PORT4", setPort<4>},
    {"STATFORE", [](ControlFields& f, const KeyLine& k) { f.statusFore = static_cast<uint8_t>(textToNumber(k.value)); }},
    {"STATBACK", [](ControlFields& f, const KeyLine& k) { f.statusBack = static_cast<uint8_t>(textToNumber(k.value)); }},
    {"MAXTIME", [](ControlFields& f, const KeyLine& k) { f.maxTime = static_cast<uint16_t>(textToNumber(k.value)); }},
    {"COLOR", [](ControlFields& f, const KeyLine&) { f.colorMonitor = 1; }},
    {"MONO", [](ControlFields& f, const KeyLine&) { f.colorMonitor = 0; }},
    {"COLOR1", [](ControlFields& f, const KeyLine&) { f.color1Flag = 1; }},
    {"COMPORT", [](ControlFields& f, const KeyLine& k) { f.comPort = static_cast<uint8_t>(textToNumber(k.value)); }},
    {"PAUSECODE", [](ControlFields& f, const KeyLine& k) { f.pauseCode = k.text; }},
    {"CHARSET", setCharset},
    {"INACTIVITY", [](ControlFields& f, const KeyLine& k) {
       f.inactivityMinutes = static_cast<uint16_t>(textToNumber(k.value));
     }},
    {"EXPORT", addExport},
    // Set at once, so that an error on a later line reaches the log too.
    {"LETTERS", [](ControlFields& f, const KeyLine&) { f.keepLetters = 1; }},
    {"ERRORLOG", [](ControlFields&, const KeyLine& k) { platformSetErrorLog(k.text); }},
};

void setControlDefaults(ControlFields& f) {
  f.maxTime = 999;
  f.colorMonitor = 1;
  f.sysopFirstName = "ORLAN";
  f.sysopLastName = "VESKER";
  f.bbsName = "The Lamplight Den BBS";
  f.pauseCode = "@PAUSE@";
  f.bbsType = 1;
  f.statusLineOn = 1;
  f.color1Flag = 0;
  f.dosNetworkMode = 0;
  f.localDisplayOff = 0;
  f.useFossil = 0;
  f.lockedBaud = 0;
  f.callerCharset = callerCharsetCp437;
  f.inactivityMinutes = 0;
  f.exports.clear();
  f.keepLetters = 0;
  f.echo = EchoKeys{};
  platformSetErrorLog({});
}

void applyControlLine(ControlFields& f, std::string_view line) {
  if (countWords(line) == 0) return;
  const std::string key = getWord(line, 1);
  const KeyLine k{getWord(line, 2), getWord(line, 3), restOfLine(line), line};
  if (applyEchoKey(f.echo, key, k)) return;
  for (const KeyRule& rule : keyRules) {
    if (rule.key == key) {
      rule.apply(f, k);
      return;
    }
  }
}

void addExportTo(std::vector<ExportLine>& exports, const KeyLine& k) {
  const std::string_view line = k.line;
  const std::size_t start = skipSpaces(line, skipWord(line, skipSpaces(line, skipWord(line, skipSpaces(line, 0)))));
  std::size_t end = line.size();
  while (end > start && line[end - 1] == ' ') --end;
  if (k.value.empty() || end == start) return;
  exports.push_back(ExportLine{k.value, std::string(line.substr(start, end - start))});
}

void addExport(ControlFields& f, const KeyLine& k) { addExportTo(f.exports, k); }
}  // namespace

std::vector<std::string_view> controlFileKeys() {
  std::vector<std::string_view> keys;
  for (const KeyRule& rule : keyRules) keys.push_back(rule.key);
  for (const EchoKeyRule& rule : echoKeyRules) keys.push_back(rule.key);
  return keys;
}

void readControlFile(std::string_view ctlFileName, ControlFields& f) {
  setControlDefaults(f);
  const CommandLineOptions options = parseCommandLine(f);
  const std::string ctlName = applyCtlSuffix(ctlFileName.substr(0, 255), options.ctlSuffix);

  DosFile file;
  std::string openedName = ctlName;
  if (file.openRead(ctlName) != dosOk) {
    openedName = fallbackCtlName;
    if (file.openRead(fallbackCtlName) != dosOk) {
      configError("Configuration file, " + ctlName + ", is missing!", exitNoControlFile);
    }
  }
  openedControlFile = openedName;
  while (!file.atEof()) {
    std::string line;
    // A control file saved with a Linux editor has LF line ends.
    dosCheck(file.readLine(line, DosFile::LineEnds::dosOrUnix), openedName);
    applyControlLine(f, line);
  }
  dosCheck(file.close(), openedName);

  // /L wins over the control file's BBS type.
  if (options.localSwitch) f.bbsType = 1;
}

bool readSysopSettings(std::string_view ctlFileName, Text<70>& bbsName, std::vector<ExportLine>& exports,
                       EchoKeys* echo) {
  bbsName = "The Lamplight Den BBS";
  exports.clear();
  if (echo) *echo = EchoKeys{};
  DosFile file;
  std::string openedName(ctlFileName);
  if (file.openRead(openedName) != dosOk) {
    openedName = fallbackCtlName;
    if (file.openRead(openedName) != dosOk) return false;
  }
  openedControlFile = openedName;
  while (!file.atEof()) {
    std::string line;
    dosCheck(file.readLine(line, DosFile::LineEnds::dosOrUnix), openedName);
    if (countWords(line) == 0) continue;
    const std::string key = getWord(line, 1);
    const KeyLine k{getWord(line, 2), getWord(line, 3), restOfLine(line), line};
    if (key == "BBSNAME") bbsName = k.text;
    if (key == "EXPORT") addExportTo(exports, k);
    if (key == "ERRORLOG") platformSetErrorLog(k.text);
    if (echo) applyEchoKey(*echo, key, k);
  }
  file.close();
  return true;
}

std::string_view controlFileOpened() { return openedControlFile; }

bool charsetFromWord(std::string_view word, uint8_t& charset) {
  struct Entry { std::string_view word; uint8_t charset; };
  static constexpr Entry words[] = {
      {"CP437", callerCharsetCp437}, {"UTF8", callerCharsetUtf8}, {"UTF-8", callerCharsetUtf8},
      {"AUTO", callerCharsetAuto},
  };
  const std::string upper = upperString(word);
  for (const Entry& e : words) {
    if (e.word == upper) {
      charset = e.charset;
      return true;
    }
  }
  return false;
}

std::string getWord(std::string_view line, int n) {
  std::size_t i = skipSpaces(line, 0);
  for (int skipped = 1; skipped < n; ++skipped) i = skipSpaces(line, skipWord(line, i));
  const std::size_t end = skipWord(line, i);
  return upperString(line.substr(i, end - i).substr(0, maxWord));
}

std::string restOfLine(std::string_view line) {
  const std::size_t start = skipSpaces(line, skipWord(line, skipSpaces(line, 0)));
  std::size_t end = line.size();
  while (end > start && line[end - 1] == ' ') --end;
  return std::string(line.substr(start, end - start).substr(0, maxWord));
}

int countWords(std::string_view line) {
  if (line.empty() || line[0] == ';' || (line.size() >= 2 && line[1] == ';')) return 0;
  int words = 0;
  for (int n = 1; n <= 3; ++n) {
    if (!getWord(line, n).empty()) ++words;
  }
  return words;
}

void configError(std::string_view message, int exitCode) {
  const std::string bells(2, bell);
  conStdWrite(bells);
  conStdWriteLn("ERROR: " + std::string(message));
  conStdWrite(bells);
  platformDelay(errorPauseMs);
  platformEnd(EndReason::configError, exitCode, message);
}

void invalidParameter() { configError("Invalid parameter"); }
