#include "platform/sysop_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/line_config.h"

namespace {
// Standard error on one end of a socket pair for the test's duration; what
// reaches it is read from the other end.
class StderrOnSocket {
 public:
  StderrOnSocket() {
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends_), 0);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(ends_[0], STDERR_FILENO);
    ::fcntl(ends_[1], F_SETFL, O_NONBLOCK);
  }
  ~StderrOnSocket() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    ::close(ends_[1]);
  }
  int doorEnd() const { return ends_[0]; }
  std::string received() const {
    char buf[512];
    const ssize_t n = ::read(ends_[1], buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }

 private:
  int ends_[2] = {-1, -1};
  int saved_ = -1;
};
}  // namespace

TEST(SysopLineTest, GoesToStandardErrorButNeverToTheCallersLine) {
  StderrOnSocket err;
  platformSysopLine(3, "export of the wall to wall.html failed: Access denied (wall.html)");
  EXPECT_EQ(err.received(), "scrawlmark: node 3: export of the wall to wall.html failed: Access denied (wall.html)\n");

  // The BBS handed the caller over on standard error's very socket.
  EXPECT_EQ(platformUseLine(2, "socket:" + std::to_string(err.doorEnd())), "");
  platformSysopLine(3, "not for the caller");
  EXPECT_EQ(err.received(), "");
  platformLinesRelease();
}
