#include "platform/sysop_line.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/line_config.h"
#include "platform/terminal.h"

namespace {
bool sameFile(int a, int b) {
  struct stat sa {}, sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The caller must never see these lines, and a terminal the sysop's screen
// is drawn on would only be garbled by them.
bool stderrIsTaken() {
  if (platformTerminalActive() && ::isatty(STDERR_FILENO)) return true;
  for (uint8_t port = 1; port <= 4; ++port) {
    const int fd = platformLineDescriptor(port);
    if (fd >= 0 && sameFile(fd, STDERR_FILENO)) return true;
  }
  return false;
}
}  // namespace

void platformSysopLine(int nodeNumber, std::string_view message) {
  if (stderrIsTaken()) return;
  const std::string line = "scrawlmark: node " + std::to_string(nodeNumber) + ": " + std::string(message) + "\n";
  // A pipe that polls writable has room for PIPE_BUF bytes, which one
  // short line fits in whole.
  pollfd p{STDERR_FILENO, POLLOUT, 0};
  if (::poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0) return;
  ssize_t n = 0;
  do {
    n = ::write(STDERR_FILENO, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
}
