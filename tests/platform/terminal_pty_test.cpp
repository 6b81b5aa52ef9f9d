// The terminal on a real pseudo-terminal: a child process takes the pty as
// its controlling terminal, as a sysop's session would be, and the parent
// plays the terminal emulator on the master side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/idle.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

struct PtyRun {
  int exitCode = -1;
  std::string output;  // what the child wrote to its terminal
  std::string report;  // what the child wrote to the report pipe
};

struct Pty {
  int master = -1;
  std::string slaveName;
};

Pty openPty() {
  Pty p;
  p.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (p.master < 0 || grantpt(p.master) != 0 || unlockpt(p.master) != 0) return Pty{};
  p.slaveName = ptsname(p.master);
  return p;
}

// Runs body in a child whose controlling terminal is a fresh pty (unless
// withTty is false: then it has none). The parent drains the master and,
// once the child reports "ready" on the pipe, types `keys` (or, with
// hangUp, closes the master as a closed terminal window does).
PtyRun runOnPty(const char* term, bool withTty, const std::string& keys,
                const std::function<int(int reportFd, int ttyFd)>& body, bool hangUp = false) {
  PtyRun run;
  Pty pty = openPty();
  if (pty.master < 0) return run;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pty.master);
    close(pipeFds[0]);
    setsid();
    int tty = -1;
    // A session leader that opens a terminal without O_NOCTTY makes it its
    // controlling terminal.
    if (withTty) tty = open(pty.slaveName.c_str(), O_RDWR);
    unsetenv("SCRAWLMARK_HEADLESS");
    setenv("TERM", term, 1);
    _exit(body(pipeFds[1], tty));
  }
  close(pipeFds[1]);
  bool typed = false;
  bool pipeOpen = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{pty.master, POLLIN, 0}, {pipeFds[0], static_cast<short>(pipeOpen ? POLLIN : 0), 0}};
    poll(fds, 2, 50);
    char buf[4096];
    if (fds[0].revents & POLLIN) {
      const ssize_t n = read(pty.master, buf, sizeof buf);
      if (n > 0) run.output.append(buf, static_cast<size_t>(n));
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = read(pipeFds[0], buf, sizeof buf);
      if (n > 0) run.report.append(buf, static_cast<size_t>(n));
      if (n <= 0) pipeOpen = false;
    }
    if (!typed && run.report.find("ready") != std::string::npos) {
      typed = true;
      if (!keys.empty() && write(pty.master, keys.data(), keys.size()) < 0) break;
      if (hangUp) {
        close(pty.master);
        pty.master = -1;
      }
    }
    int status = 0;
    if (!pipeOpen && waitpid(pid, &status, WNOHANG) == pid) {
      run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
  }
  if (run.exitCode < 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(pipeFds[0]);
  if (pty.master >= 0) close(pty.master);
  return run;
}

void report(int fd, const std::string& text) {
  if (write(fd, text.data(), text.size()) < 0) _exit(99);
}

TEST(TerminalPty, OpensOnlyARealTerminalThatIsNotTheCallersLine) {
  enum Caller { none, ttyItself, ttyByName, otherPty };
  struct Case {
    const char* name;
    const char* term;
    bool withTty;
    bool headless;
    Caller caller;
    bool opens;
  };
  const Case cases[] = {
      {"sysop's terminal, caller elsewhere", "xterm-256color", true, false, none, true},
      {"caller on another terminal", "xterm-256color", true, false, otherPty, true},
      {"caller on the controlling terminal", "xterm-256color", true, false, ttyItself, false},
      {"caller on /dev/tty", "xterm-256color", true, false, ttyByName, false},
      {"headless asked for", "xterm-256color", true, true, none, false},
      {"no controlling terminal", "xterm-256color", false, false, none, false},
      {"unknown terminal type", "no-such-terminal", true, false, none, false},
      {"terminal without cursor addressing", "dumb", true, false, none, false},
  };
  for (const Case& c : cases) {
    const PtyRun run = runOnPty(c.term, c.withTty, "", [&](int, int tty) {
      if (c.headless) setenv("SCRAWLMARK_HEADLESS", "1", 1);
      int callerFd = -1;
      if (c.caller == ttyItself) callerFd = tty;
      if (c.caller == ttyByName) callerFd = open("/dev/tty", O_RDWR | O_NOCTTY);
      Pty other = c.caller == otherPty ? openPty() : Pty{};
      if (c.caller == otherPty) callerFd = open(other.slaveName.c_str(), O_RDWR | O_NOCTTY);
      const bool opened = platformTerminalOpen(callerFd);
      if (opened != platformTerminalActive()) return 3;
      platformTerminalRender();
      platformTerminalClose();
      platformTerminalClose();  // a second close is harmless
      if (platformTerminalActive()) return 4;
      return opened ? 1 : 0;
    });
    EXPECT_EQ(run.exitCode, c.opens ? 1 : 0) << c.name;
    // A terminal left alone sees no output at all.
    if (!c.opens) {
      EXPECT_EQ(run.output, "") << c.name;
    }
  }
}

// Glyphs reach the terminal as UTF-8, keys come back as the queue's codes,
// a lone ESC arrives without the long wait curses uses by default, and
// curses' own signal handlers are not left in place.
TEST(TerminalPty, DrawsGlyphsAndDecodesKeys) {
  const std::string keys = "\x1bOP"      // F1
                           "\x1b[21~"    // F10
                           "\x1bOA"      // up
                           "\x1b[3~"     // delete
                           "a\xc3\xa9"   // a, é
                           "\x7f\r"      // backspace, Enter
                           "\x1b";       // a lone ESC
  const PtyRun run = runOnPty("xterm-256color", true, keys, [](int reportFd, int) {
    // No locale in the environment: the glyphs must still go out as UTF-8.
    unsetenv("LANG");
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    ScreenModel& screen = platformScreen();
    screen.reset();
    screen.setAttribute(0x1E);
    screen.write("\xC9\xCD\xBB\x01\xB0");  // ╔═╗☺░
    if (!platformTerminalOpen(-1)) return 2;
    struct sigaction sa {};
    sigaction(SIGTERM, nullptr, &sa);
    if (sa.sa_handler != SIG_DFL) return 3;
    report(reportFd, "ready\n");
    const auto start = std::chrono::steady_clock::now();
    std::string codes;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
      platformIdle(20);
      bool sawEsc = false;
      while (platformKeyPressed()) {
        const uint8_t k = platformReadKey();
        codes += std::to_string(k) + " ";
        // Only a code outside an extended pair can be the ESC key.
        if (k == 0) {
          codes += std::to_string(platformReadKey()) + " ";
        } else if (k == 27) {
          sawEsc = true;
        }
      }
      if (sawEsc) break;
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    platformTerminalClose();
    report(reportFd, "codes " + codes + "\nms " + std::to_string(ms) + "\n");
    return 0;
  });
  ASSERT_EQ(run.exitCode, 0) << run.report;
  EXPECT_NE(run.report.find("codes 0 59 0 68 0 72 0 83 97 130 8 13 27 \n"), std::string::npos) << run.report;
  const size_t at = run.report.find("ms ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_LT(std::stoi(run.report.substr(at + 3)), 500) << "ESC waited for a sequence";
  for (const char* glyph : {"╔", "═", "╗", "☺", "░"}) {
    EXPECT_NE(run.output.find(glyph), std::string::npos) << glyph;
  }
}

struct EightColourCase {
  const char* what;
  uint8_t attr;
  int pairs;
  EightColourLook expected;
};

TEST(TerminalColours, EightColourTerminalsKeepReadableTextReadable) {
  const EightColourCase cases[] = {
      {"grey on blue, the usual status row", 0x17, 64, {7, 1, false, false}},
      {"bright white on blue", 0x1F, 64, {7, 1, true, false}},
      {"bright white on grey has no pair: black on the grey", 0x7F, 64, {0, 7, false, false}},
      {"grey on grey is unreadable on a PC too", 0x77, 64, {0, 7, false, true}},
      {"black on grey has its pair", 0x70, 64, {0, 7, false, false}},
      {"with a 65th pair it is drawn as it is", 0x7F, 65, {7, 7, true, false}},
  };
  for (const EightColourCase& c : cases) {
    const EightColourLook look = platformEightColourLook(c.attr, c.pairs);
    EXPECT_EQ(look.fore, c.expected.fore) << c.what;
    EXPECT_EQ(look.back, c.expected.back) << c.what;
    EXPECT_EQ(look.bold, c.expected.bold) << c.what;
    EXPECT_EQ(look.blank, c.expected.blank) << c.what;
  }
}

// STATBACK 7 with a white foreground on a terminal of 8 colours and 64
// pairs: the status row's text reaches the terminal, black on grey (drawn on
// the first row here, as the pty has no 25th).
TEST(TerminalPty, StatusRowInWhiteOnGreyIsReadableOnEightColours) {
  const PtyRun run = runOnPty("xterm", true, "", [](int reportFd, int) {
    ScreenModel& screen = platformScreen();
    screen.reset();
    screen.gotoXY(1, 1);
    screen.setAttribute(0x7F);
    screen.write("JOHN SMITH");
    if (!platformTerminalOpen(-1)) return 2;
    platformTerminalRender();
    platformTerminalClose();
    report(reportFd, "done\n");
    return 0;
  });
  ASSERT_EQ(run.exitCode, 0) << run.report;
  const size_t at = run.output.find("JOHN SMITH");
  ASSERT_NE(at, std::string::npos) << "the row was drawn blank";
  // xterm's 8 colours: foreground black (30) on background white (47).
  const std::string before = run.output.substr(at > 40 ? at - 40 : 0, at > 40 ? 40 : at);
  EXPECT_NE(before.find("30"), std::string::npos) << before;
  EXPECT_NE(before.find("47"), std::string::npos) << before;
}

// A terminal that hangs up is given up: the door goes on headless, and its
// idle loop keeps sleeping instead of waking for ever on the dead terminal.
TEST(TerminalPty, HungUpTerminalIsGivenUp) {
  const PtyRun run = runOnPty(
      "xterm-256color", true, "",
      [](int reportFd, int) {
        // The hang-up also signals the session; the program's own handling
        // of that is not what this test is about.
        signal(SIGHUP, SIG_IGN);
        if (!platformTerminalOpen(-1)) return 2;
        report(reportFd, "ready\n");
        const auto start = std::chrono::steady_clock::now();
        while (platformTerminalActive() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
          platformIdle(20);
        }
        if (platformTerminalActive()) return 3;
        // Nothing left to wake the idle loop early: ten waits of 20 ms.
        const auto idleStart = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i) platformIdle(20);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                              idleStart).count();
        if (ms < 150) return 4;
        platformScreen().write("after");
        platformTerminalRender();
        platformTerminalClose();
        return 0;
      },
      true);
  EXPECT_EQ(run.exitCode, 0);
}

}  // namespace
