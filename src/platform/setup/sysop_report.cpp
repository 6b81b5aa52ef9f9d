#include "platform/setup/sysop_report.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/text/cp437.h"
#include "platform/files/dos_file.h"
#include "platform/host/bounded_write.h"
#include "platform/host/program_end.h"
#include "platform/setup/line_config.h"
#include "platform/terminal/terminal.h"

namespace {
// One report stays one write: a pipe takes up to PIPE_BUF bytes whole or
// not at all, so lines of several nodes never run into each other.
constexpr std::size_t maxReportBytes = 1000;
// The prefix's node number and a character's UTF-8 bytes may come on top.
static_assert(maxReportBytes + 32 <= PIPE_BUF);

uint8_t (*nodeSource)() = nullptr;
std::string errorLogName;
bool errorLogFailureShown = false;
std::string heldLine;

void appendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// "scrawlmark: node N: " and the text in UTF-8, without the bells and
// other control bytes that the local screen acts on, and a line end.
std::string reportLine(std::string_view text) {
  std::string line = "scrawlmark: ";
  const uint8_t node = nodeSource ? nodeSource() : 0;
  if (node != 0) line += "node " + std::to_string(node) + ": ";
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 32 || byte == 127) continue;
    appendUtf8(byte < 128 ? byte : cp437ToUnicode(byte), line);
    if (line.size() >= maxReportBytes) break;
  }
  line.push_back('\n');
  return line;
}

// How long a report may hold the door on a descriptor that only the
// write itself can be tried on.
constexpr uint32_t sharedWriteMs = 100;

// Writes without waiting more than a moment, on a descriptor shared with
// the BBS whose flags must not change under it: a socket is written with
// MSG_DONTWAIT, a pipe or a terminal through a descriptor of our own
// opened non-blocking. A door that runs as another user than the BBS may
// not open the BBS's pipe or terminal again (a root-owned one refuses):
// then the line is written on the descriptor itself, bounded.
void writeWithoutWaiting(int fd, const std::string& bytes) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return;
  if (S_ISREG(info.st_mode)) {
    (void)!::write(fd, bytes.data(), bytes.size());
    return;
  }
  if (S_ISSOCK(info.st_mode)) {
    (void)!::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    return;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int own = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (own < 0) {
    // ENXIO: a pipe nobody reads any more.
    if (errno != ENXIO) platformWriteBounded(fd, bytes, sharedWriteMs);
    return;
  }
  (void)!::write(own, bytes.data(), bytes.size());
  ::close(own);
}

bool stderrIsCallersLine() { return platformLineUsesDescriptor(STDERR_FILENO); }

void writeStderr(const std::string& line) {
  if (platformTerminalUses(STDERR_FILENO)) return;
  writeWithoutWaiting(STDERR_FILENO, line);
}

std::string timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", &local);
  return text;
}

void appendErrorLog(const std::string& line, bool stderrAllowed) {
  if (errorLogName.empty()) return;
  // Through links only by the rule the wall's files follow, on every part
  // of the path (someone else's link to a directory of theirs would have
  // the door write where they choose); never a FIFO or a device, and never
  // waiting for one to open.
  std::string path, why;
  uint16_t err = dosTrustedNewHostPath(errorLogName, path, why);
  DosFile log;
  if (err == dosOk) err = log.openAppendOrCreateHost(path);
  // One write, so that lines of several nodes never run into each other.
  if (err == dosOk) err = log.write(timestamp() + line);
  if (log.isOpen() && log.close() != dosOk && err == dosOk) err = dosWriteFault;
  if (err != dosOk && !errorLogFailureShown && stderrAllowed) {
    errorLogFailureShown = true;
    // The reason in words that name the place: a missing directory is
    // told as such.
    if (why.empty()) why = platformErrorLogProblem();
    if (why.empty()) why = platformDosErrorText(err);
    writeStderr(reportLine("the error log " + errorLogName + " cannot be written: " + why));
  }
}
}  // namespace

void platformSysopEndReport(std::string_view text, bool afterTerminal) {
  if (afterTerminal) {
    platformSysopReportLater(text);
  } else {
    platformSysopReport(text);
  }
}

void platformSysopReport(std::string_view text) {
  const std::string line = reportLine(text);
  const bool stderrAllowed = !stderrIsCallersLine();
  if (stderrAllowed) writeStderr(line);
  appendErrorLog(line, stderrAllowed);
}

void platformSysopReportLater(std::string_view text) {
  const std::string line = reportLine(text);
  const bool stderrAllowed = !stderrIsCallersLine();
  heldLine = stderrAllowed ? line : std::string();
  appendErrorLog(line, stderrAllowed);
}

void platformSysopReportHeld() {
  if (heldLine.empty()) return;
  writeStderr(heldLine);
  heldLine.clear();
}

void platformSetReportNodeSource(uint8_t (*nodeNumber)()) { nodeSource = nodeNumber; }

void platformSetErrorLog(std::string_view fileName) {
  const char* fromEnvironment = std::getenv("SCRAWLMARK_ERRORLOG");
  errorLogName = !fileName.empty() ? std::string(fileName) : fromEnvironment ? fromEnvironment : "";
  errorLogFailureShown = false;
}

const std::string& platformErrorLogName() { return errorLogName; }

std::string platformErrorLogProblem() {
  if (errorLogName.empty()) return "";
  std::string found, why;
  const uint16_t err = dosTrustedNewHostPath(errorLogName, found, why);
  if (!why.empty()) return why;
  if (err != dosOk) return "no directory " + dosAbsoluteDirectory(errorLogName);
  const std::string path = dosAbsoluteHostPath(found);
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return path + " is not a regular file";
    return dosWriteProblem(path);
  }
  const std::string dir = dosHostDirectory(path);
  struct stat dirInfo {};
  if (::stat(dir.c_str(), &dirInfo) != 0 || !S_ISDIR(dirInfo.st_mode)) return "no directory " + dir;
  const std::string dirProblem = dosWriteProblem(dir);
  return dirProblem.empty() ? "" : "the file cannot be made: " + dirProblem;
}

void platformGuardStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    // The lowest free descriptor is the closed one.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) ::close(null);
  }
  std::signal(SIGPIPE, SIG_IGN);
  // Under a file-size limit (ulimit -f, which some BBSes set for doors) a
  // write past it would kill the door half-way through a save; ignored, the
  // write fails with EFBIG, which a save handles as a full disk: reported,
  // taken back, every file whole.
  std::signal(SIGXFSZ, SIG_IGN);
}

void platformResetSysopReport() {
  nodeSource = nullptr;
  errorLogName.clear();
  errorLogFailureShown = false;
  heldLine.clear();
}
