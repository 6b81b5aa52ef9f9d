#include "platform/sysop_line.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

void platformSysopLine(int nodeNumber, std::string_view message) {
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
