#pragma once
// The control file: keyword lines that set the door up for a BBS. The fields
// it writes are handed in by reference, so this layer knows nothing of the
// session record that holds them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/bounded_text.h"

// One EXPORT line: the format's word (upper case, as word values are
// compared) and the path, the rest of the line as written.
struct ExportLine {
  std::string format;
  std::string path;
};

// The wall shared with other BBSes as echomail: the keys as the sysop wrote
// them (the area tag upper case, paths and texts keeping their case). The
// wall checks and uses them; without an area none of it is used.
struct EchoKeys {
  std::string area{};      // ECHOAREA tag
  std::string address{};   // ECHOADDRESS zone:net/node.point, the door's own
  std::string uplink{};    // ECHOUPLINK zone:net/node; empty: the point's node
  std::string password{};  // ECHOPASSWORD, the packets' password
  std::string inbound{};   // ECHOINBOUND: where the tosser takes packets from
  std::string outbound{};  // ECHOOUTBOUND: the outbound of the door's zone
  std::string origin{};    // ECHOORIGIN; empty: the BBS's name
  std::string limit{};     // ECHOLIMIT, lines a day from one system; empty: 20
  bool on() const { return !area.empty(); }
};

struct ControlFields {
  uint8_t& bbsType;
  Text<30>& sysopFirstName;
  Text<30>& sysopLastName;
  Text<70>& bbsName;
  Text<255>& pauseCode;
  uint8_t& statusLineOn;
  uint8_t& useFossil;
  bool& fossilPreset;
  int32_t& lockedBaud;
  std::array<uint16_t, 4>& portBase;
  std::array<uint8_t, 4>& portIrq;
  uint8_t& statusFore;
  uint8_t& statusBack;
  uint16_t& maxTime;
  uint8_t& colorMonitor;
  uint8_t& color1Flag;
  uint8_t& comPort;
  // Set by the command line.
  uint8_t& nodeNumber;
  uint8_t& dosNetworkMode;
  uint8_t& localDisplayOff;
  Text<255>& dropFilePath;
  uint8_t& localRipRequest;
  // Settings of our own for today's callers (off unless the control file
  // asks for them).
  uint8_t& callerCharset;        // callerCharsetCp437, callerCharsetUtf8 or callerCharsetAuto
  uint16_t& inactivityMinutes;   // 0: no limit on a caller who types nothing
  std::vector<ExportLine>& exports;  // live copies of the wall, in file order
  uint8_t& keepLetters;          // 1: accented Latin letters stay in typed lines
  EchoKeys& echo;
};

constexpr uint8_t callerCharsetCp437 = 0;
constexpr uint8_t callerCharsetUtf8 = 1;
// Asked of the caller's terminal at start-up.
constexpr uint8_t callerCharsetAuto = 2;

// The character set a word names (CP437, UTF8 or UTF-8, AUTO; any case);
// false for any other word.
bool charsetFromWord(std::string_view word, uint8_t& charset);

// A configuration mistake ends the door with this code (the usual one for
// a configuration error on Unix), so that a BBS or a wrapper sees it.
constexpr int exitConfigurationError = 78;

// The door's reading of the control file: the defaults, the command line,
// the file. A key the door does not know is reported (with its line) and
// passed over; a value a key does not take ends the door with "Invalid
// parameter" and exitConfigurationError, the report naming key, value, line
// and file; no control file at all ends it with exit code 104, the report
// naming the directory looked in.
void readControlFile(std::string_view ctlFileName, ControlFields& fields);

// What is wrong with one line, if anything: a key the door does not know,
// or a value its key does not take (value as written, and what the key
// takes).
struct ControlLineProblem {
  bool unknownKey = false;
  std::string key;
  std::string value;
  std::string expected;
};
std::optional<ControlLineProblem> judgeControlLine(std::string_view line);
// The problem in words, with the line number and the file.
std::string describeControlProblem(const ControlLineProblem& problem, std::string_view fileName, int lineNumber);

// One reading of the control file and what it met on the way.
struct ControlFileRead {
  struct Found {
    ControlLineProblem problem;
    int lineNumber = 0;
  };
  bool stopAtBadValue = false;  // the door stops there; a check reads on
  std::string ctlName;          // the name looked for (after /M)
  std::string hostPath;         // the file read, absolute; empty when none
  std::string lookedIn;         // the directory, when there was none
  std::vector<Found> problems;  // in file order
};
// readControlFile's work without its reports and ends: false when neither
// the control file nor its fallback exists. The ERRORLOG lines are taken
// before every other line; a bad value is not applied.
bool readControlLines(std::string_view ctlFileName, ControlFields& fields, ControlFileRead& read);

// What the sysop's own commands take from the control file (the BBS's name
// and the exports; the error log is set up for their reports), without the
// command line and without stopping at a bad value of another key; false,
// with the defaults, when neither the control file nor its fallback exists.
// The echo keys too, when echo is given.
bool readSysopSettings(std::string_view ctlFileName, Text<70>& bbsName, std::vector<ExportLine>& exports,
                       EchoKeys* echo = nullptr);
// The name of the control file that the last of the two reads above opened
// (empty before any): one of the door's own files.
std::string_view controlFileOpened();
// Every key the control file knows, in the order they are compared.
std::vector<std::string_view> controlFileKeys();

std::string getWord(std::string_view line, int n);
std::string restOfLine(std::string_view line);
int countWords(std::string_view line);
// Shows the error on the local screen (two bells, "ERROR: " and the
// message, two bells), holds it there two seconds and ends the program with
// the code; standard error and the error log get the message and the detail
// (where the mistake is).
[[noreturn]] void configError(std::string_view message, std::string_view detail = {},
                              int exitCode = exitConfigurationError);
// configError with "Invalid parameter".
[[noreturn]] void invalidParameter(std::string_view detail);
