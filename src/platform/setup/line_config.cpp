/*
 * Turns a textual setting for each of the four COM ports into a line object and puts that line
 * behind its port. A table matches the setting's prefix to one function that makes the line and
 * another that only judges the text. The list in configured() owns the lines, while the ports hold
 * plain pointers into it, so a line must stay in the list as long as a port uses it.
 * platformLinesConfigure rebuilds everything; the small functions after it look up a port's line
 * and cope with a port that has none.
 */
#include "platform/setup/line_config.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/bios/fossil_driver.h"
#include "platform/lines/line_fd.h"
#include "platform/lines/line_telnet.h"
#include "platform/lines/line_tty.h"
#include "platform/pc/pc_hardware.h"

namespace {
// The setting's text is kept beside its line so that a later port with the same text can find the
// line and share it.
struct Configured {
  std::string setting;
  std::unique_ptr<Line> line;
};

std::vector<Configured>& configured() {
  // Never destroyed: a line leaving at static destruction would unregister
  // from an idle loop that may already be gone.
  static auto* list = new std::vector<Configured>;
  return *list;
}

// The caller's port; 0 for a local session, -1 while not known yet (every
// configured line may then be the caller's).
int callerPort = -1;

const char* const settingUsage = "use stdio, telnet:HOST:PORT, socket:FD, telnet-socket:FD or tty:PATH";

bool parseNumber(std::string_view text, long max, long& value) {
  // Nine digits reach at most 999999999, which fits even a 32-bit long, so the loop below cannot
  // overflow. Signs and spaces are refused, and on failure value may hold a partial number.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= max;
}

// HOST:PORT of a telnet setting; false with the reason.
bool parseTelnetPlace(std::string_view where, std::string_view& host, long& port, std::string& error) {
  // The last colon divides host from port, so a bracketed host may contain colons: "[a:b]:2323"
  // gives host "a:b" and port 2323. Without a colon the whole text is the port and the host stays
  // empty.
  const size_t colon = where.rfind(':');
  host = colon == std::string_view::npos ? std::string_view() : where.substr(0, colon);
  const std::string_view portText = colon == std::string_view::npos ? where : where.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (!parseNumber(portText, 65535, port) || port == 0) {
    error = "telnet needs a port number from 1 to 65535 (telnet:HOST:PORT)";
    return false;
  }
  return true;
}

std::unique_ptr<Line> makeTelnet(std::string_view where, std::string& error) {
  std::string_view host;
  long port = 0;
  if (!parseTelnetPlace(where, host, port, error)) return nullptr;
  auto line = std::make_unique<TelnetLine>(std::string(host), static_cast<uint16_t>(port), error);
  // The constructor is handed error for its reason; here only the outcome is tested, and a line
  // that does not listen is destroyed on return.
  if (!line->listening()) return nullptr;
  return line;
}

bool parseDescriptor(std::string_view fdText, std::string_view usage, long& fd, std::string& error) {
  // The upper bound of 1048576 also keeps the callers' casts from long to int lossless.
  if (parseNumber(fdText, 1 << 20, fd)) return true;
  error = "socket needs a descriptor number (" + std::string(usage) + ")";
  return false;
}

// The inherited socket a setting names, or -1 with the reason.
int inheritedSocket(std::string_view fdText, std::string_view usage, std::string& error) {
  long fd = 0;
  if (!parseDescriptor(fdText, usage, fd, error)) return -1;
  struct stat info {};
  if (fstat(static_cast<int>(fd), &info) != 0) {
    error = "descriptor " + std::string(fdText) + " is not open";
    return -1;
  }
  if (!S_ISSOCK(info.st_mode)) {
    error = "descriptor " + std::string(fdText) + " is not a socket";
    return -1;
  }
  // The descriptor was inherited across an exec; close-on-exec keeps it from passing on to
  // programs that the door itself executes.
  fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  return static_cast<int>(fd);
}

std::unique_ptr<Line> makeSocket(std::string_view fdText, std::string& error) {
  const int fd = inheritedSocket(fdText, "socket:FD", error);
  if (fd < 0) return nullptr;
  return std::make_unique<SocketLine>(fd);
}

std::unique_ptr<Line> makeTelnetSocket(std::string_view fdText, std::string& error) {
  const int fd = inheritedSocket(fdText, "telnet-socket:FD", error);
  if (fd < 0) return nullptr;
  return std::make_unique<TelnetLine>(fd);
}

std::unique_ptr<Line> makeTty(std::string_view path, std::string& error) {
  if (path.empty()) {
    error = "tty needs a device path (tty:PATH)";
    return nullptr;
  }
  auto line = std::make_unique<TtyLine>(std::string(path), error);
  if (line->descriptor() < 0) return nullptr;
  return line;
}

// What a setting says, judged without making the line: no listener is
// bound, no device opened, and a descriptor is the BBS's to hand over.
bool checkTelnet(std::string_view where, std::string& error) {
  std::string_view host;
  long port = 0;
  return parseTelnetPlace(where, host, port, error);
}

bool checkSocket(std::string_view fdText, std::string& error) {
  long fd = 0;
  return parseDescriptor(fdText, "socket:FD", fd, error);
}

bool checkTelnetSocket(std::string_view fdText, std::string& error) {
  long fd = 0;
  return parseDescriptor(fdText, "telnet-socket:FD", fd, error);
}

bool checkTty(std::string_view path, std::string& error) {
  if (path.empty()) {
    error = "tty needs a device path (tty:PATH)";
    return false;
  }
  struct stat info {};
  if (::stat(std::string(path).c_str(), &info) != 0) {
    error = "no device " + std::string(path);
    return false;
  }
  if (!S_ISCHR(info.st_mode)) {
    error = std::string(path) + " is not a terminal device";
    return false;
  }
  return true;
}

struct LineKind {
  std::string_view prefix;
  std::unique_ptr<Line> (*make)(std::string_view rest, std::string& error);
  bool (*check)(std::string_view rest, std::string& error);
};
// The order does not matter, since the colon is part of each prefix: "telnet-socket:5" fails
// against "telnet:" at its seventh character.
constexpr LineKind lineKinds[] = {
    {"telnet:", makeTelnet, checkTelnet},
    {"socket:", makeSocket, checkSocket},
    {"telnet-socket:", makeTelnetSocket, checkTelnetSocket},
    {"tty:", makeTty, checkTty},
};

const LineKind* lineKindOf(std::string_view setting) {
  for (const LineKind& kind : lineKinds) {
    // substr shortens its result when the setting is shorter than the prefix, so a short setting
    // simply compares unequal.
    if (setting.substr(0, kind.prefix.size()) == kind.prefix) return &kind;
  }
  return nullptr;
}

std::string unknownLine() { return std::string("not a line the door knows (") + settingUsage + ")"; }

// The setting of COM n in the environment; stdio when there is none.
std::string lineSettingOf(uint8_t port, std::string& name) {
  name = "SCRAWLMARK_COM" + std::to_string(port);
  const char* value = std::getenv(name.c_str());
  // A variable that is set but empty counts as unset.
  return (value && *value) ? value : "stdio";
}
}  // namespace

std::unique_ptr<Line> platformMakeLine(std::string_view setting, std::string& error) {
  error.clear();
  if (setting == "stdio") return std::make_unique<StdioLine>();
  if (const LineKind* kind = lineKindOf(setting)) return kind->make(setting.substr(kind->prefix.size()), error);
  error = unknownLine();
  return nullptr;
}

// Judges all four ports and returns one message for each bad setting, so an empty result means
// that every setting passed. A pass does not promise that the line can be made: a telnet port may
// still be taken, for example.
std::vector<std::string> platformLineSettingProblems() {
  std::vector<std::string> problems;
  for (uint8_t port = 1; port <= 4; ++port) {
    std::string name;
    const std::string setting = lineSettingOf(port, name);
    std::string error;
    // stdio has no entry in the table and would be reported as unknown below.
    if (setting == "stdio") continue;
    const LineKind* kind = lineKindOf(setting);
    if (!kind) {
      error = unknownLine();
    } else if (kind->check(std::string_view(setting).substr(kind->prefix.size()), error)) {
      continue;
    }
    problems.push_back(name + "=" + setting + ": " + error);
  }
  return problems;
}

std::string platformLinesConfigure() {
  platformInstallLineSignals();
  // Releasing comes before clearing, because it drains and releases the lines through pointers
  // that clear() makes invalid.
  platformLinesRelease();
  configured().clear();
  callerPort = -1;

  std::string firstError;
  for (uint8_t port = 1; port <= 4; ++port) {
    std::string name;
    const std::string setting = lineSettingOf(port, name);
    Line* line = nullptr;
    // Ports that name the same line share it (all four default to stdio).
    for (Configured& c : configured()) {
      if (c.setting == setting) line = c.line.get();
    }
    // A setting that failed is not in the list, so another port naming it tries again. Failure
    // does not stop the loop: the port gets no line, the remaining ports are still set up, and
    // only the first error is returned.
    if (!line) {
      std::string error;
      std::unique_ptr<Line> made = platformMakeLine(setting, error);
      if (made) {
        line = made.get();
        // Moving the owner into the list leaves the line where it is, so the pointer taken above
        // stays valid, also when the vector grows later.
        configured().push_back({setting, std::move(made)});
      } else if (firstError.empty()) {
        firstError = name + "=" + setting + ": " + error;
      }
    }
    platformSetSerialLine(port, line);
  }
  // The driver is installed once the ports have their lines; its error is returned only when no
  // line failed.
  const std::string fossilError = platformFossilInstall();
  if (firstError.empty()) firstError = fossilError;
  return firstError;
}

// Makes a new line even if one with the same setting exists. On failure the port keeps what it
// had. On success a replaced line that is in the list stays there, and alive, until the next
// platformLinesConfigure.
std::string platformUseLine(uint8_t comPort, std::string_view setting) {
  std::string error;
  std::unique_ptr<Line> made = platformMakeLine(setting, error);
  if (!made) return error;
  platformSetSerialLine(comPort, made.get());
  configured().push_back({std::string(setting), std::move(made)});
  return {};
}

int platformLineDescriptor(uint8_t comPort) {
  const Line* line = platformSerialLine(comPort);
  return line ? line->descriptor() : -1;
}

namespace {
// Compares what two descriptors refer to and not just their numbers, so a duplicate made by dup()
// matches too. A negative number means no descriptor and matches nothing, not even another
// negative one.
bool sameFile(int a, int b) {
  if (a < 0 || b < 0) return false;
  if (a == b) return true;
  struct stat sa {};
  struct stat sb {};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  // A terminal opened twice is two inodes of one device.
  if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool lineUses(const Line* line, int fd) {
  return line != nullptr && (sameFile(line->descriptor(), fd) || sameFile(line->outputDescriptor(), fd));
}
}  // namespace

bool platformLineUsesDescriptor(int fd) {
  // In a local session no descriptor counts as the caller's, even though ports may have stdio
  // lines behind them.
  if (callerPort == 0) return false;
  if (callerPort > 0) return lineUses(platformSerialLine(static_cast<uint8_t>(callerPort)), fd);
  for (uint8_t port = 1; port <= 4; ++port) {
    if (lineUses(platformSerialLine(port), fd)) return true;
  }
  return false;
}

// The parameter is unsigned, so this can set a port or 0 but never return to "not known";
// platformLinesConfigure does that.
void platformSetCallerPort(uint8_t comPort) { callerPort = comPort; }

void platformSetLineUtf8(uint8_t comPort, bool on) {
  if (Line* line = platformSerialLine(comPort)) line->setUtf8(on);
}

void platformWatchCursorReports(uint8_t comPort, int count) {
  if (Line* line = platformSerialLine(comPort)) line->watchCursorReports(true, count);
}

// The list is replaced by the reports caught so far, whatever the result, which comes from the
// catcher's own reported(). Without a line the list is empty and the result false.
bool platformCursorReports(uint8_t comPort, std::vector<CursorPosition>& positions) {
  positions.clear();
  const Line* line = platformSerialLine(comPort);
  if (!line) return false;
  const CursorReportCatcher& reports = line->cursorReport();
  for (int i = 0; i < reports.reportCount(); ++i) positions.push_back(reports.report(i));
  return reports.reported();
}

void platformEndCursorReportWait(uint8_t comPort) {
  if (Line* line = platformSerialLine(comPort)) line->stopHoldingCursorReport();
}

std::string platformCallerCharsetSetting() {
  const char* value = std::getenv("SCRAWLMARK_CHARSET");
  // getenv returns null for an unset variable, and a std::string must not be built from null.
  std::string setting = value ? value : "";
  // A placeholder the BBS left blank, or padded, must not stop a call.
  while (!setting.empty() && (setting.back() == ' ' || setting.back() == '\t')) setting.pop_back();
  std::size_t start = 0;
  while (start < setting.size() && (setting[start] == ' ' || setting[start] == '\t')) ++start;
  // Blanks inside the setting stay. One made only of blanks was emptied by the first loop, so
  // start is 0 and the result is empty.
  return setting.substr(start);
}

void platformLinesDrain() {
  std::vector<Line*> done;
  for (uint8_t port = 1; port <= 4; ++port) {
    Line* line = platformSerialLine(port);
    // Ports may share a line, so the ones already drained are remembered: with all four on one
    // stdio line, drain() runs once. Lines not in use are passed over.
    if (!line || !line->active() || std::find(done.begin(), done.end(), line) != done.end()) continue;
    done.push_back(line);
    line->drain();
  }
}

void platformLineInUse(uint8_t comPort) {
  if (Line* line = platformSerialLine(comPort)) line->activate();
}

uint64_t platformLineStalledMs(uint8_t comPort) {
  const Line* line = platformSerialLine(comPort);
  // 0 also stands for a port without a line and for a line not in use, so it does not prove that
  // output is flowing.
  return line && line->active() ? line->stalledMs() : 0;
}

void platformLinesRelease() {
  // Draining comes first so that queued output can leave before the lines are released. It reaches
  // only active lines behind a port, while the loop releases every line in the list; the objects
  // themselves stay, so the ports' pointers remain valid.
  platformLinesDrain();
  for (Configured& c : configured()) c.line->release();
}
