/*
 * Checks how the settings for COM1 to COM4 and the FOSSIL driver, read from the environment,
 * become lines, and what is said of those that cannot. platformMakeLine turns one setting into a
 * line or an error, platformLineSettingProblems only judges, and platformLinesConfigure puts the
 * results on the ports. Environment and ports belong to the whole process, so the fixture starts
 * from reset hardware and removes the settings at the end. The last test forks, since it needs a
 * process that really ends.
 */
#include "platform/setup/line_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/lines/line.h"
#include "platform/lines/line_telnet.h"
#include "platform/pc/pc_hardware.h"
#include "platform/host/program_end.h"  // platformEnd
#include "platform/bios/registers.h"
#include "platform/lines/line_test_signals.h"

namespace {
class LineConfig : public ::testing::Test {
 protected:
  void SetUp() override { platformResetPcHardware(); }
  // The order counts: the variables go first so that configuring falls back to the defaults, and
  // the interrupt 14h handler is removed afterwards, since configuring without a FOSSIL setting
  // puts the driver in.
  void TearDown() override {
    for (const char* name : {"SCRAWLMARK_COM1", "SCRAWLMARK_COM2", "SCRAWLMARK_COM3", "SCRAWLMARK_COM4",
                             "SCRAWLMARK_FOSSIL"}) {
      unsetenv(name);
    }
    platformLinesConfigure();
    platformSetSoftwareInterrupt(0x14, nullptr);
    platformResetPcHardware();
  }
  LineSignalsGuard signals;
};

TEST_F(LineConfig, BadSettingsSayWhatIsWrong) {
  // Gives an open descriptor that is no socket, for the case that must fail after the number
  // itself was accepted.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const struct {
    std::string setting;
    std::string error;
  } cases[] = {
      {"", "not a line the door knows (use stdio, telnet:HOST:PORT, socket:FD, telnet-socket:FD or tty:PATH)"},
      {"serial", "not a line the door knows (use stdio, telnet:HOST:PORT, socket:FD, telnet-socket:FD or tty:PATH)"},
      {"STDIO", "not a line the door knows (use stdio, telnet:HOST:PORT, socket:FD, telnet-socket:FD or tty:PATH)"},
      {"telnet:", "telnet needs a port number from 1 to 65535 (telnet:HOST:PORT)"},
      {"telnet:localhost:", "telnet needs a port number from 1 to 65535 (telnet:HOST:PORT)"},
      {"telnet::65536", "telnet needs a port number from 1 to 65535 (telnet:HOST:PORT)"},
      {"telnet::0", "telnet needs a port number from 1 to 65535 (telnet:HOST:PORT)"},
      {"telnet::2x3", "telnet needs a port number from 1 to 65535 (telnet:HOST:PORT)"},
      {"socket:", "socket needs a descriptor number (socket:FD)"},
      {"socket:-1", "socket needs a descriptor number (socket:FD)"},
      {"socket:9999", "descriptor 9999 is not open"},
      {"socket:" + std::to_string(pipeFds[0]), "descriptor " + std::to_string(pipeFds[0]) + " is not a socket"},
      {"tty:", "tty needs a device path (tty:PATH)"},
      {"tty:/dev/null", "/dev/null is not a terminal"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(platformMakeLine(c.setting, error), nullptr) << c.setting;
    EXPECT_EQ(error, c.error) << c.setting;
  }
  close(pipeFds[0]);
  close(pipeFds[1]);
}

// The sysop's check judges the settings without making a line: nothing
// listens on the telnet port afterwards, and a socket's descriptor, the
// BBS's to hand over, need not be open.
TEST_F(LineConfig, SettingsAreJudgedWithoutMakingTheLines) {
  setenv("SCRAWLMARK_COM1", "telnet::2323", 1);
  setenv("SCRAWLMARK_COM2", "serial:x", 1);
  setenv("SCRAWLMARK_COM3", "socket:9999", 1);
  setenv("SCRAWLMARK_COM4", "tty:/no/such/tty", 1);
  EXPECT_EQ(platformLineSettingProblems(),
            (std::vector<std::string>{
                "SCRAWLMARK_COM2=serial:x: not a line the door knows (use stdio, telnet:HOST:PORT, socket:FD, "
                "telnet-socket:FD or tty:PATH)",
                "SCRAWLMARK_COM4=tty:/no/such/tty: no device /no/such/tty"}));
  setenv("SCRAWLMARK_COM1", "telnet:host:", 1);
  setenv("SCRAWLMARK_COM2", "stdio", 1);
  setenv("SCRAWLMARK_COM3", "telnet-socket:x", 1);
  // This passes here though platformMakeLine refuses /dev/null as no terminal: the check reports a
  // device that is missing, not one of the wrong kind.
  setenv("SCRAWLMARK_COM4", "tty:/dev/null", 1);
  EXPECT_EQ(platformLineSettingProblems(),
            (std::vector<std::string>{
                "SCRAWLMARK_COM1=telnet:host:: telnet needs a port number from 1 to 65535 (telnet:HOST:PORT)",
                "SCRAWLMARK_COM3=telnet-socket:x: socket needs a descriptor number (telnet-socket:FD)"}));
}

TEST_F(LineConfig, EachKindIsMadeFromItsSetting) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  std::string error;
  auto socketLine = platformMakeLine("socket:" + std::to_string(fds[0]), error);
  ASSERT_NE(socketLine, nullptr) << error;
  EXPECT_EQ(socketLine->descriptor(), fds[0]);
  // The line owns fds[0] and closes it on release, so only the other end is left to close.
  socketLine->release();
  close(fds[1]);

  auto stdioLine = platformMakeLine("stdio", error);
  ASSERT_NE(stdioLine, nullptr);
  EXPECT_EQ(stdioLine->descriptor(), 0);

  std::string probeError;
  // Port 0 lets the system choose a free port. The probe must be released before the listener can
  // take the same number.
  TelnetLine probe("", 0, probeError);
  const uint16_t port = probe.localPort();
  probe.release();
  auto listener = platformMakeLine("telnet:127.0.0.1:" + std::to_string(port), error);
  ASSERT_NE(listener, nullptr) << error;
  EXPECT_EQ(static_cast<TelnetLine&>(*listener).localPort(), port);
}

TEST_F(LineConfig, PortsDefaultToOneSharedStdioLine) {
  EXPECT_EQ(platformLinesConfigure(), "");
  Line* com1 = platformSerialLine(1);
  ASSERT_NE(com1, nullptr);
  EXPECT_EQ(platformSerialLine(4), com1);
  EXPECT_EQ(platformLineDescriptor(1), 0);
  EXPECT_FALSE(com1->active());  // nothing touches standard input until the port is used
  // Ports count from 1, so 0 has no line and gives -1 rather than a descriptor.
  EXPECT_EQ(platformLineDescriptor(0), -1);
}

TEST_F(LineConfig, FirstBadSettingIsReportedAndItsPortHasNoLine) {
  setenv("SCRAWLMARK_COM2", "modem", 1);
  // Bad as well, but the report names only COM2, the first. The later port still ends up without a
  // line, and COM1, unset, still gets its default.
  setenv("SCRAWLMARK_COM3", "tty:/dev/null", 1);
  EXPECT_EQ(platformLinesConfigure(),
            "SCRAWLMARK_COM2=modem: not a line the door knows (use stdio, telnet:HOST:PORT, socket:FD, telnet-socket:FD or tty:PATH)");
  EXPECT_EQ(platformSerialLine(2), nullptr);
  EXPECT_EQ(platformSerialLine(3), nullptr);
  EXPECT_NE(platformSerialLine(1), nullptr);
}

TEST_F(LineConfig, FossilCanBeLeftOut) {
  // COM1 on a socket, so that the test's own standard input stays untouched.
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  setenv("SCRAWLMARK_COM1", ("socket:" + std::to_string(fds[0])).c_str(), 1);
  CpuRegisters regs;
  ASSERT_EQ(platformLinesConfigure(), "");
  // AH 04h asks the FOSSIL driver to initialise; it answers 1954h in AX.
  regs.ax = 0x0400;
  platformIntr(0x14, regs);
  EXPECT_EQ(regs.ax, 0x1954);
  unsetenv("SCRAWLMARK_COM1");  // the socket went with its line's release
  setenv("SCRAWLMARK_FOSSIL", "absent", 1);
  ASSERT_EQ(platformLinesConfigure(), "");
  // Set anew because the first call overwrote AX; with no driver to answer, the value must come
  // back as it went in.
  regs.ax = 0x0400;
  platformIntr(0x14, regs);
  EXPECT_EQ(regs.ax, 0x0400);
  setenv("SCRAWLMARK_FOSSIL", "yes", 1);
  EXPECT_EQ(platformLinesConfigure(), "SCRAWLMARK_FOSSIL: unknown setting \"yes\" (use absent or present)");
  close(fds[1]);
}
}  // namespace

namespace {
TEST(LineExitTest, ProgramEndDrainsTheLineAndHandsItBack) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[1]);
    setenv("SCRAWLMARK_COM1", ("socket:" + std::to_string(fds[0])).c_str(), 1);
    // A status of its own tells a failed setup from a failed drain, and _exit keeps the child out
    // of the test runner's exit path.
    if (!platformLinesConfigure().empty()) _exit(5);
    Line* line = platformSerialLine(1);
    line->activate();
    // More than the socket holds: only a drain that waits gets it all out.
    for (int i = 0; i < 1000000; ++i) line->send(static_cast<uint8_t>('a' + i % 26));
    // This must not return, or the child would go on into the parent's half of the test.
    platformEnd(EndReason::done, 0);
  }
  // Without this the parent would itself hold the sending end open, and the read loop would never
  // see the end of the stream.
  close(fds[0]);
  usleep(300000);  // the caller is slow to read: the child reaches its end first
  std::string got;
  char buffer[4096];
  // Reading comes before waitpid: the child cannot end until its bytes are taken, so waiting first
  // would leave both stuck.
  for (ssize_t n; (n = read(fds[1], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string sent;
  for (int i = 0; i < 1000000; ++i) sent += static_cast<char>('a' + i % 26);
  // Everything, then the end: the line was closed.
  ASSERT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent);
  close(fds[1]);
}
}  // namespace
