// The local log-on at the keyboard (BBS type 1).
#include <csignal>
#include <string>
#include <vector>

#include "config_test_support.h"
#include "platform/host/arguments.h"
#include "platform/terminal/keyboard.h"
#include "platform/lines/line.h"
#include "platform/terminal/screen.h"

namespace {
// Drives the keyboard log-on by queuing keystrokes, running the reader for type 1 and examining
// both the store and the screen. Each answer is queued before the read starts, because the reader
// takes its keys from that queue. A preset store supplies the sysop's name, port and node, which
// show what the log-on copies and what it leaves alone. The last test gives no answers and expects
// the process to end instead of waiting.
constexpr uint8_t typeLocal = 1;

// Queues the text followed by Enter (13). An empty text is thus a bare Enter, which is an answer,
// unlike no call at all.
void typeLine(std::string_view text) {
  for (char c : text) platformPushKey(static_cast<uint8_t>(c));
  platformPushKey(13);
}

const std::string frameTop = "\xDA" + std::string(31, '\xC4') + "\xBF";
// The text is 11 characters wide, and 10 + 11 + 10 = 31 matches the run of line characters in the
// top and bottom.
const std::string frameMiddle = "\xB3" + std::string(10, ' ') + "Local Logon" + std::string(10, ' ') + "\xB3";
const std::string frameBottom = "\xC0" + std::string(31, '\xC4') + "\xD9";

class LocalLogonTest : public ConfigTest {
 protected:
  DropStore logon(const std::vector<std::string>& answers) {
    for (const std::string& answer : answers) typeLine(answer);
    // Works on a copy, so several log-ons in one test each start from the same preset.
    DropStore s = preset;
    s.read(typeLocal);
    return s;
  }
  DropStore preset = [] {
    DropStore s;
    s.sysopFirstName = "Orlan";
    s.sysopLastName = "Vesker";
    s.comPort = 2;
    s.nodeNumber = 5;
    return s;
  }();
};

TEST_F(LocalLogonTest, EnterAloneMakesTheSysopTheUser) {
  const DropStore s = logon({""});
  EXPECT_EQ(userName(s), "ORLAN|VESKER");
  EXPECT_TRUE(s.localMode);
  EXPECT_EQ(s.graphicsMode, 3);
  EXPECT_EQ(s.minutesLeft, 120);
  EXPECT_EQ(s.securityLevel, 255);
  EXPECT_EQ(s.userColorFlag, 1);
  EXPECT_EQ(s.comPort, 2);  // left alone
  EXPECT_EQ(s.baudRate, 0);
  EXPECT_EQ(untouched(s), "5|Preset BBS|Orlan|Vesker|7777");
  const std::vector<std::string> expected = {
      frameTop, frameMiddle, frameBottom, "Please enter your name below (or leave blank for Orlan Vesker):", ">"};
  // screenLines() leaves out empty rows, so the blank rows around the frame need the row checks
  // that follow.
  EXPECT_EQ(screenLines(), expected);
  // An empty line before and after the frame.
  EXPECT_EQ(platformScreen().rowText(2).substr(0, 33), frameTop);
  EXPECT_EQ(platformScreen().rowText(6).substr(0, 6), "Please");
  EXPECT_FALSE(platformKeyPressed());
}

TEST_F(LocalLogonTest, OneWordAsksForTheLastNameOnce) {
  const DropStore s = logon({"alice", "smith"});
  EXPECT_EQ(userName(s), "ALICE|SMITH");
  const std::vector<std::string> lines = screenLines();
  // Stops the test here if lines are missing, because the indexing below would run past the end.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[4], ">alice");
  EXPECT_EQ(lines[5], "Please enter your last name:");
  EXPECT_EQ(lines[6], ">smith");
}

TEST_F(LocalLogonTest, EmptyLastNameAnswerLeavesItEmpty) {
  const DropStore s = logon({"alice", ""});
  EXPECT_EQ(userName(s), "ALICE|");
  EXPECT_FALSE(platformKeyPressed());
}

TEST_F(LocalLogonTest, NamesSplitAtTheFirstSpace) {
  EXPECT_EQ(userName(logon({"alice b smith"})), "ALICE|BSMITH");
  EXPECT_FALSE(platformKeyPressed());  // no second question
  EXPECT_EQ(userName(logon({" alice"})), "|ALICE");
  EXPECT_FALSE(platformKeyPressed());
  EXPECT_EQ(userName(logon({std::string(40, 'a') + " b"})), std::string(30, 'A') + "|B");
}

TEST_F(LocalLogonTest, FirstArgumentAsNodeNumber) {
  // Zero, negative numbers and text leave the preset node 5 in place. Other numbers are kept to 8
  // bits: 258 - 256 = 2, and 65538 also leaves 2. For 256 the 8 bits are 0, which then becomes
  // node 1.
  const std::pair<std::string, int> cases[] = {
      {"2", 2}, {"0", 5}, {"-1", 5}, {"/N3", 5}, {"x", 5}, {"258", 2}, {"256", 1}, {"65538", 2},
  };
  for (const auto& [argument, node] : cases) {
    platformSetArguments(std::vector<std::string>{argument, "9"});
    EXPECT_EQ(logon({""}).nodeNumber, node) << argument;
  }
}

TEST_F(LocalLogonTest, MaxTimeStillCapsTheTime) {
  // Without a cap the log-on grants 120 minutes.
  preset.maxTime = 60;
  EXPECT_EQ(logon({""}).minutesLeft, 60);
}
}  // namespace

// The questions never wait for ever: with no keyboard to type on (no
// sysop's terminal), or once SIGHUP or SIGTERM came, the door ends as on a
// hang-up, with exit code 0 and the reason where the sysop looks.
TEST_F(LocalLogonTest, NobodyToAnswerEndsTheDoor) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(logon({}), ::testing::ExitedWithCode(0), "No local keyboard to answer the local log-on that BBSTYPE LOCAL asks for");
  // The test keyboard is switched on so that the missing-keyboard ending does not come first. The
  // handlers must be installed before raise(), since an unhandled SIGTERM would kill the child and
  // there would be no exit code 0.
  EXPECT_EXIT(
      {
        platformSetTestKeyboard(true);
        platformInstallLineSignals();
        raise(SIGTERM);
        logon({});
      },
      ::testing::ExitedWithCode(0), "Hang-up or stop signal at the local log-on");
}
