#include "platform/setup/sysop_report.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <regex>
#include <string>

#include "platform/setup/line_config.h"
#include "platform/pc/pc_hardware.h"
#include "support/saved_signals.h"
#include "support/scratch_dir.h"

namespace {
// Standard error on a pipe (or another descriptor) for the length of a test.
class StderrOn {
 public:
  explicit StderrOn(int fd) : saved_(dup(STDERR_FILENO)) { dup2(fd, STDERR_FILENO); }
  ~StderrOn() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

std::string readAvailable(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  std::string got;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
  fcntl(fd, F_SETFL, flags);
  return got;
}

uint8_t nodeSeven() { return 7; }

class SysopReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(pipe_), 0);
    platformResetSysopReport();
  }
  void TearDown() override {
    GTEST_FLAG_SET(death_test_style, deathTestStyle_);
    platformResetSysopReport();
    platformSetCallerPort(0);
    close(pipe_[0]);
    close(pipe_[1]);
  }
  // What one report puts on standard error.
  std::string reported(std::string_view text) {
    StderrOn redirect(pipe_[1]);
    platformSysopReport(text);
    return readAvailable(pipe_[0]);
  }
  int pipe_[2] = {-1, -1};
  // The line signals platformLinesConfigure sets, and the death-test style
  // a test picks, as they were.
  SavedLineSignals signals_;
  const std::string deathTestStyle_ = GTEST_FLAG_GET(death_test_style);
};
}  // namespace

TEST_F(SysopReportTest, OneLineWithTheNodeInUtf8WithoutControlBytes) {
  EXPECT_EQ(reported("\a\aERROR: Cannot load DOOR.SYS\a"), "scrawlmark: ERROR: Cannot load DOOR.SYS\n");
  platformSetReportNodeSource(nodeSeven);
  EXPECT_EQ(reported("Caf\x82 \xb0\r\nend"), "scrawlmark: node 7: Caf\xc3\xa9 \xe2\x96\x91" "end\n");
  // A long text stays one line that a pipe takes whole.
  const std::string line = reported(std::string(5000, 'x'));
  EXPECT_LE(line.size(), size_t{PIPE_BUF});
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(line.find('\n'), line.size() - 1);
}

TEST_F(SysopReportTest, FullPipeDropsTheLineWithoutWaitingOrChangingItsFlags) {
  EXPECT_EXIT(
      {
        alarm(5);  // a report that waits is killed, and the test fails
        const int flags = fcntl(pipe_[1], F_GETFL);
        fcntl(pipe_[1], F_SETFL, flags | O_NONBLOCK);
        while (write(pipe_[1], "fill", 4) > 0) {
        }
        fcntl(pipe_[1], F_SETFL, flags);
        StderrOn redirect(pipe_[1]);
        platformSysopReport("ERROR: nobody reads this");
        const bool unchanged = fcntl(STDERR_FILENO, F_GETFL) == flags;
        // Room again: the next report goes through.
        readAvailable(pipe_[0]);
        platformSysopReport("ERROR: read this");
        const std::string got = readAvailable(pipe_[0]);
        _exit(unchanged && got == "scrawlmark: ERROR: read this\n" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SysopReportTest, NothingReachesTheCallersLine) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // Standard error is the caller's socket, as when a BBS puts the caller's
  // connection on all three standard descriptors.
  const int callers = dup(pair[0]);
  ASSERT_EQ(platformUseLine(2, "socket:" + std::to_string(callers)), "");
  {
    StderrOn redirect(pair[0]);
    platformSetCallerPort(2);
    platformSysopReport("ERROR: the caller must not see this");
    // Before the drop file tells which line is the caller's (the lines are
    // set up anew), every line counts as the caller's.
    platformLinesConfigure();
    platformUseLine(3, "socket:" + std::to_string(dup(pair[0])));
    platformSysopReport("ERROR: nor this");
    // A local session has no caller's line.
    platformSetCallerPort(0);
    platformSysopReport("ERROR: local");
  }
  EXPECT_EQ(readAvailable(pair[1]), "scrawlmark: ERROR: local\n");
  platformLinesConfigure();
  platformResetPcHardware();
  close(pair[0]);
  close(pair[1]);
}

TEST_F(SysopReportTest, ErrorLogGetsTheLinesWithDateAndTime) {
  ScratchDir dir;
  platformSetReportNodeSource(nodeSeven);
  platformSetErrorLog("logs\\Errors.Log");  // a DOS name works too
  std::filesystem::create_directory("logs");
  dir.write("logs/errors.log", "earlier line\n");
  reported("ERROR: first");
  reported("Carrier Dropped, returning to BBS.");
  const std::string log = dir.read("logs/errors.log");
  const std::regex expected(
      "earlier line\n"
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d scrawlmark: node 7: ERROR: first\n"
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d scrawlmark: node 7: Carrier Dropped, returning to BBS\\.\n");
  EXPECT_TRUE(std::regex_match(log, expected)) << log;
}

// Links on the way to the error log, in any part of its path, are followed
// only when they are the door's user's own (or root's, or the directory
// owner's); FIFOs are never opened. Another user's links need root to make.
TEST_F(SysopReportTest, ErrorLogFollowsOnlyTrustedLinksOnEveryPartOfItsPath) {
  // The child of each death test works in this test's directory.
  GTEST_FLAG_SET(death_test_style, "fast");
  ScratchDir dir;
  ASSERT_EQ(mkfifo("fifo.log", 0600), 0);
  dir.write("wall.dat", "the wall\n");
  dir.write("outside/keep", "");
  dir.write("own/keep", "");
  ASSERT_EQ(symlink("wall.dat", "strange.log"), 0);
  ASSERT_EQ(symlink("outside", "strange"), 0);
  ASSERT_EQ(symlink("own", "mine"), 0);
  ASSERT_EQ(symlink("own/target.log", "mine.log"), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(lchown("strange.log", 65534, 65534), 0);
    ASSERT_EQ(lchown("strange", 65534, 65534), 0);
  }
  struct Case { const char* name; bool written; const char* landsIn; };
  const Case cases[] = {
      {"fifo.log", false, nullptr},
      {"strange.log", !root, "wall.dat"},
      {"strange/errors.log", !root, "outside/errors.log"},
      {"mine/errors.log", true, "own/errors.log"},
      {"mine.log", true, "own/target.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platformSetErrorLog(c.name);
    EXPECT_EXIT(
        {
          alarm(5);
          platformSysopReport("ERROR: x");
          _exit(0);
        },
        ::testing::ExitedWithCode(0),
        c.written ? std::string() : std::string("the error log ") + c.name + " cannot be written");
    if (c.landsIn) {
      EXPECT_EQ(dir.read(c.landsIn).find("ERROR: x") != std::string::npos, c.written);
    }
  }
  if (!root) GTEST_SKIP() << "another user's links need root";
  EXPECT_EQ(dir.read("wall.dat"), "the wall\n");
}

TEST_F(SysopReportTest, ClosedStandardDescriptorsGetDevNull) {
  EXPECT_EXIT(
      {
        close(STDIN_FILENO);
        close(STDERR_FILENO);
        platformGuardStandardDescriptors();
        // A file the door opens now cannot take the place of standard error.
        const int file = open("/proc/self/status", O_RDONLY);
        struct stat null {};
        struct stat in {};
        struct stat err {};
        stat("/dev/null", &null);
        fstat(STDIN_FILENO, &in);
        fstat(STDERR_FILENO, &err);
        const bool ok = file > STDERR_FILENO && in.st_rdev == null.st_rdev && err.st_rdev == null.st_rdev &&
                        fcntl(STDOUT_FILENO, F_GETFD) != -1;
        _exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
