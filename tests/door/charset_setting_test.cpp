// The caller's character set for one call, as the BBS sets it in the
// environment, against the control file's CHARSET.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/control_file.h"
#include "door/startup.h"
#include "platform/host/arguments.h"
#include "platform/setup/sysop_report.h"
#include "support/door_fixture.h"

namespace {
class CharsetSettingTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    installPcServices();
    platformSetArguments(std::vector<std::string>{"scrawlmark"});
  }
  void TearDown() override {
    unsetenv("SCRAWLMARK_CHARSET");
    DoorTest::TearDown();
  }
  // Starts a local session under this control file and setting (nullptr:
  // none); gives the character set chosen and what standard error got.
  uint8_t start(const std::string& ctlLine, const char* setting, std::string& stderrText) {
    doorResetSession();
    door.programName = "Scrawlmark 1.0";
    platformScreen().reset();
    resetProgramEnd();
    dir.write("Scrawlmk.ctl", "BBSTYPE LOCAL\r\n" + ctlLine + "\r\n");
    if (setting) {
      setenv("SCRAWLMARK_CHARSET", setting, 1);
    } else {
      unsetenv("SCRAWLMARK_CHARSET");
    }
    int pipeFds[2];
    EXPECT_EQ(pipe2(pipeFds, O_NONBLOCK), 0);
    const int saved = dup(STDERR_FILENO);
    dup2(pipeFds[1], STDERR_FILENO);
    type("\r");  // the local log-on: the sysop's own name
    startDoor("Scrawlmk.ctl");
    dup2(saved, STDERR_FILENO);
    close(saved);
    char buffer[512];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    stderrText = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    close(pipeFds[0]);
    close(pipeFds[1]);
    return door.callerCharset;
  }
};
}  // namespace

TEST_F(CharsetSettingTest, EnvironmentWinsOverTheControlFileUnlessBlankOrUnknown) {
  struct Case {
    std::string ctlLine;
    const char* setting;
    uint8_t charset;
    std::string report;
  };
  const Case cases[] = {
      {"CHARSET UTF8", nullptr, callerCharsetUtf8, ""},
      {"CHARSET UTF8", "cp437", callerCharsetCp437, ""},
      {"CHARSET CP437", "utf8", callerCharsetUtf8, ""},
      {"", "UTF-8", callerCharsetUtf8, ""},
      {"CHARSET UTF8", "", callerCharsetUtf8, ""},    // a placeholder the BBS left blank
      {"CHARSET UTF8", "  ", callerCharsetUtf8, ""},
      {"CHARSET UTF8", " cp437 ", callerCharsetCp437, ""},
      // A local session has no terminal to ask.
      {"CHARSET UTF8", "auto", callerCharsetCp437, ""},
      {"CHARSET UTF8", "koi8-r", callerCharsetUtf8,
       "scrawlmark: SCRAWLMARK_CHARSET=koi8-r is not cp437, utf8 or auto; ignored\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ctlLine + " / " + (c.setting ? c.setting : "(unset)"));
    std::string report;
    EXPECT_EQ(start(c.ctlLine, c.setting, report), c.charset);
    EXPECT_EQ(report, c.report);
  }
}
