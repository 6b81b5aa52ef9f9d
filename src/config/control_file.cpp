#include "config/control_file.h"

#include <optional>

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

KeyLine keyLineOf(std::string_view line) { return KeyLine{getWord(line, 2), getWord(line, 3), restOfLine(line), line}; }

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

const BbsTypeWord* bbsTypeWord(std::string_view word) {
  for (const BbsTypeWord& entry : bbsTypeWords) {
    if (entry.word == word) return &entry;
  }
  return nullptr;
}

void setBbsType(ControlFields& f, const KeyLine& k) { f.bbsType = bbsTypeWord(k.value)->bbsType; }

// What a key with a closed set of words takes; nullptr when the value is
// one of them.
const char* bbsTypeExpected(const KeyLine& k) {
  return bbsTypeWord(k.value) ? nullptr
                              : "LOCAL, QUICK, PCB12, WWIV, PCB15, RBBS, PHOENIX, CALLINFO, PCB14, WC30, DOORSYS, "
                                "SPITFIRE, 2AM, TRIBBS or DOOR32";
}

const char* statusExpected(const KeyLine& k) { return k.value == "ON" || k.value == "OFF" ? nullptr : "ON or OFF"; }

void setStatus(ControlFields& f, const KeyLine& k) { f.statusLineOn = k.value == "ON" ? 1 : 0; }

// PORTn takes its base address as bare hexadecimal digits: "2F8" is 2F8h,
// while "$2F8" or "0x2F8" are not numbers and give 0.
template <int Port>
void setPort(ControlFields& f, const KeyLine& k) {
  f.portBase[Port - 1] = static_cast<uint16_t>(textToNumber("$" + k.value));
  f.portIrq[Port - 1] = static_cast<uint8_t>(textToNumber(k.value3));
}

// The caller's character set: CP437 as the PC sends it, or UTF-8 for
// today's terminals.
void setCharset(ControlFields& f, const KeyLine& k) { charsetFromWord(k.value, f.callerCharset); }

const char* charsetExpected(const KeyLine& k) {
  uint8_t charset = 0;
  return charsetFromWord(k.value, charset) ? nullptr : "CP437, UTF8 or AUTO";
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

bool isEchoKey(std::string_view key) {
  for (const EchoKeyRule& rule : echoKeyRules) {
    if (rule.key == key) return true;
  }
  return false;
}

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

// A key, how it sets its field, and, for a key that takes only some
// words, what it takes when the line's value is not one of them (a value
// judged bad ends the door at that line; nothing of the line is applied).
struct KeyRule {
  std::string_view key;
  void (*apply)(ControlFields& fields, const KeyLine& line);
  const char* (*expected)(const KeyLine& line) = nullptr;
};

constexpr KeyRule keyRules[] = {
    {"SYSOPFIRST", [](ControlFields& f, const KeyLine& k) { f.sysopFirstName = k.text; }},
    {"SYSOPLAST", [](ControlFields& f, const KeyLine& k) { f.sysopLastName = k.text; }},
    {"BBSNAME", [](ControlFields& f, const KeyLine& k) { f.bbsName = k.text; }},
    {"BBSTYPE", setBbsType, bbsTypeExpected},
    {"STATUS", setStatus, statusExpected},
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
    {"CHARSET", setCharset, charsetExpected},
    {"INACTIVITY", [](ControlFields& f, const KeyLine& k) {
       f.inactivityMinutes = static_cast<uint16_t>(textToNumber(k.value));
     }},
    {"EXPORT", addExport},
    {"LETTERS", [](ControlFields& f, const KeyLine&) { f.keepLetters = 1; }},
    // Taken before every other line (readControlLines), so that an error
    // of any line reaches the log.
    {"ERRORLOG", [](ControlFields&, const KeyLine&) {}},
};

const KeyRule* keyRule(std::string_view key) {
  for (const KeyRule& rule : keyRules) {
    if (rule.key == key) return &rule;
  }
  return nullptr;
}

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

std::optional<ControlLineProblem> judgeControlLine(std::string_view line) {
  if (countWords(line) == 0) return std::nullopt;
  const std::string key = getWord(line, 1);
  const KeyRule* rule = keyRule(key);
  if (!rule && isEchoKey(key)) return std::nullopt;
  if (!rule) return ControlLineProblem{.unknownKey = true, .key = key, .value = {}, .expected = {}};
  const KeyLine k = keyLineOf(line);
  const char* expected = rule->expected ? rule->expected(k) : nullptr;
  if (!expected) return std::nullopt;
  // The value as written: the sysop looks for it in the file.
  const std::string rest = restOfLine(line);
  return ControlLineProblem{.unknownKey = false, .key = key, .value = rest.substr(0, rest.find(' ')),
                            .expected = expected};
}

std::string describeControlProblem(const ControlLineProblem& problem, std::string_view fileName, int lineNumber) {
  const std::string where = "line " + std::to_string(lineNumber) + " of " + std::string(fileName);
  if (problem.unknownKey) return problem.key + " in " + where + " is not a key the door knows; the line is ignored";
  return problem.key + " " + (problem.value.empty() ? "(no value)" : problem.value) + " in " + where + " (" +
         problem.key + " takes " + problem.expected + ")";
}

bool readControlLines(std::string_view ctlFileName, ControlFields& f, ControlFileRead& read) {
  setControlDefaults(f);
  const CommandLineOptions options = parseCommandLine(f);
  const std::string ctlName = applyCtlSuffix(ctlFileName.substr(0, 255), options.ctlSuffix);
  read.ctlName = ctlName;
  read.problems.clear();

  DosFile file;
  std::string openedName = ctlName;
  if (file.openRead(ctlName) != dosOk) {
    openedName = fallbackCtlName;
    if (file.openRead(fallbackCtlName) != dosOk) {
      read.hostPath.clear();
      read.lookedIn = dosCurrentDirectory();
      return false;
    }
  }
  read.hostPath = dosAbsoluteHostPath(file.hostPath());
  std::vector<std::string> lines;
  openedControlFile = openedName;
  while (!file.atEof()) {
    lines.emplace_back();
    // A control file saved with a Linux editor has LF line ends.
    dosCheck(file.readLine(lines.back(), DosFile::LineEnds::dosOrUnix), openedName);
  }
  dosCheck(file.close(), openedName);

  // The error log first (the last ERRORLOG line wins, as for any key), so
  // that it gets the report of any line, above it or below.
  for (const std::string& line : lines) {
    if (countWords(line) != 0 && getWord(line, 1) == "ERRORLOG") platformSetErrorLog(restOfLine(line));
  }
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (countWords(line) == 0) continue;
    const std::optional<ControlLineProblem> problem = judgeControlLine(line);
    if (problem) {
      read.problems.push_back({*problem, static_cast<int>(n + 1)});
      if (read.stopAtBadValue && !problem->unknownKey) return true;
      continue;
    }
    const std::string key = getWord(line, 1);
    const KeyLine k = keyLineOf(line);
    if (!applyEchoKey(f.echo, key, k)) keyRule(key)->apply(f, k);
  }

  // /L wins over the control file's BBS type.
  if (options.localSwitch) f.bbsType = 1;
  return true;
}

void readControlFile(std::string_view ctlFileName, ControlFields& f) {
  ControlFileRead read;
  read.stopAtBadValue = true;
  if (!readControlLines(ctlFileName, f, read)) {
    configError("Configuration file, " + read.ctlName + ", is missing!",
                "looked in " + read.lookedIn + " for " + read.ctlName + " and " + std::string(fallbackCtlName),
                exitNoControlFile);
  }
  for (const ControlFileRead::Found& found : read.problems) {
    const std::string text = describeControlProblem(found.problem, read.hostPath, found.lineNumber);
    if (found.problem.unknownKey) {
      platformSysopReport(text);
    } else {
      invalidParameter(text);
    }
  }
}

bool readSysopSettings(std::string_view ctlFileName, Text<70>& bbsName, std::vector<ExportLine>& exports,
                       EchoKeys* echo) {
  bbsName = "The Lamplight Den BBS";
  exports.clear();
  platformSetErrorLog({});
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
    const KeyLine k = keyLineOf(line);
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

void configError(std::string_view message, std::string_view detail, int exitCode) {
  const std::string bells(2, bell);
  conStdWrite(bells);
  conStdWriteLn("ERROR: " + std::string(message));
  conStdWrite(bells);
  platformDelay(errorPauseMs);
  platformEnd(EndReason::configError, exitCode,
              detail.empty() ? std::string(message) : std::string(message) + ": " + std::string(detail));
}

void invalidParameter(std::string_view detail) { configError("Invalid parameter", detail); }
