// The sysop's chat in rows 19 to 24, with keys scripted for the sysop and,
// over an in-memory line, for the caller.
#include "door/chat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "comm/port_layer.h"
#include "comm/uart_driver.h"
#include "door/environment.h"
#include "door/input.h"
#include "door/sysop_keys.h"
#include "platform/host/idle.h"
#include "support/memory_line.h"
#include "platform/bios/multitasker_bios.h"
#include "platform/pc/pc_hardware.h"
#include "platform/bios/video_bios.h"
#include "support/door_fixture.h"
#include "support/remote_fixture.h"
#include "support/screen_at_exit.h"

namespace {
const std::string prompt(1, static_cast<char>(175));
const std::string banner = " The SYSOP wants to chat with you.       [ESC] to exit.";
constexpr uint8_t sysopAttr = 0x0B;   // light cyan on black
constexpr uint8_t callerAttr = 0x0E;  // yellow on black

std::string fkey(uint8_t scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }
std::string padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

// What the sysop types (and the caller sends) in turns: the next turn
// comes when the door has taken everything of the last one and waits
// again. Before each turn the screen is kept, so that a test can look at
// the chat as it stood. Once the turns run out, ESC is pressed, so that a
// chat that should have ended already cannot hang the test.
struct Turn {
  std::string sysop;
  std::string caller;
};

class ChatScript : public IdleSource {
 public:
  explicit ChatScript(std::initializer_list<Turn> turns, MemoryLine* line = nullptr) : turns_(turns), line_(line) {
    platformAddIdleSource(this);
  }
  ~ChatScript() override { platformRemoveIdleSource(this); }

  void service() override {
    if (platformKeyPressed()) return;
    if (line_ != nullptr && (line_->inputReady() || comCharWaiting())) return;
    if (next_ == turns_.size()) {
      ++extraEscapes;
      platformPushKey(27);
      return;
    }
    before.push_back(platformScreen());
    inChatBefore.push_back(door.inChat);
    for (char c : turns_[next_].sysop) platformPushKey(static_cast<uint8_t>(c));
    if (line_ != nullptr) line_->peerSend(turns_[next_].caller);
    ++next_;
  }

  // The screen before each turn.
  std::vector<ScreenModel> before;
  std::vector<bool> inChatBefore;
  int extraEscapes = 0;

 private:
  std::vector<Turn> turns_;
  MemoryLine* line_;
  std::size_t next_ = 0;
};

class ChatTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    guardProgramEnd();
    installPcServices();
    door.multitasker = multitaskerDos5;
    door.statusLineOn = 0;
    door.minutesLeft = 60;
  }

  // The sysop presses F2 during a key wait; the chat runs on the script's
  // turns. Returns the key the wait gets back.
  static uint8_t chat() {
    uint8_t key = scanF2;
    doorSysopKey(key);
    return key;
  }
};
}  // namespace

TEST_F(ChatTest, OpensWithTheBannerAndEndsWithTheAreaCleared) {
  for (int y = 1; y <= 24; ++y) {
    platformScreen().gotoXY(1, y);
    platformScreen().write(std::string(80 - (y == 24), 'x'));
  }
  ChatScript script({{"\x1b", ""}});
  EXPECT_EQ(chat(), 3);
  EXPECT_EQ(script.extraEscapes, 0);

  ASSERT_EQ(script.before.size(), 1u);
  const ScreenModel& open = script.before[0];
  EXPECT_TRUE(script.inChatBefore[0]);
  EXPECT_EQ(open.rowText(19), padded(banner));
  for (int x = 1; x <= 80; ++x) EXPECT_EQ(open.cell(x, 19).attr, 0x60) << "black on brown, column " << x;
  EXPECT_EQ(open.rowText(20), padded(prompt));
  for (int y = 21; y <= 24; ++y) EXPECT_EQ(open.rowText(y), std::string(80, ' ')) << "row " << y;
  EXPECT_EQ(open.rowText(18), std::string(80, 'x')) << "rows above the chat are left alone";
  EXPECT_EQ(open.cursorColumn(), 2);
  EXPECT_EQ(open.cursorRow(), 20);

  for (int y = 19; y <= 24; ++y) {
    EXPECT_EQ(row(y), std::string(80, ' ')) << "row " << y;
    EXPECT_EQ(attrAt(1, y), 0x07) << "row " << y;
  }
  EXPECT_EQ(row(18), std::string(80, 'x'));
  EXPECT_EQ(platformScreen().whereY(), 24);
  EXPECT_EQ(door.currentFore, 7);
  EXPECT_EQ(door.currentBack, 0);
  EXPECT_FALSE(door.inChat);
}

TEST_F(ChatTest, LineEndsFillOneHalfAndClearTheOther) {
  ChatScript script({{"abc\r", ""},
                     {"def\r", ""},
                     {"ghi\rjkl\r", ""},
                     {"mno\r", ""},
                     {"pqr\rstu\r", ""},
                     {"vwx\r", ""},
                     {"\x1b", ""}});
  chat();
  ASSERT_EQ(script.before.size(), 7u);

  // Typing abc and Enter on row 20 opens row 21 with the prompt.
  const ScreenModel& first = script.before[1];
  EXPECT_EQ(first.rowText(20), padded(prompt + "abc"));
  for (int x = 2; x <= 4; ++x) EXPECT_EQ(first.cell(x, 20).attr, sysopAttr) << "column " << x;
  EXPECT_EQ(first.rowText(21), padded(prompt));
  EXPECT_EQ(first.cursorRow(), 21);

  // Enter on row 21 goes on in the lower half, rows 22 to 24.
  const ScreenModel& lower = script.before[2];
  EXPECT_EQ(lower.rowText(22), padded(prompt));
  EXPECT_EQ(lower.cursorRow(), 22);

  // Enter on row 24 clears the upper half and goes on at row 19, over the
  // banner, with the prompt.
  const ScreenModel& wrapped = script.before[4];
  EXPECT_EQ(wrapped.rowText(19), padded(prompt));
  EXPECT_EQ(wrapped.rowText(20), std::string(80, ' '));
  EXPECT_EQ(wrapped.rowText(21), std::string(80, ' '));
  EXPECT_EQ(wrapped.rowText(22), padded(prompt + "ghi"));
  EXPECT_EQ(wrapped.rowText(23), padded(prompt + "jkl"));
  EXPECT_EQ(wrapped.rowText(24), padded(prompt + "mno"));
  EXPECT_EQ(wrapped.cursorRow(), 19);
  EXPECT_EQ(wrapped.cursorColumn(), 2);

  // Entering row 22 again clears the lower half.
  const ScreenModel& again = script.before[6];
  EXPECT_EQ(again.rowText(19), padded(prompt + "pqr"));
  EXPECT_EQ(again.rowText(20), padded(prompt + "stu"));
  EXPECT_EQ(again.rowText(21), padded(prompt + "vwx"));
  EXPECT_EQ(again.rowText(22), padded(prompt));
  EXPECT_EQ(again.rowText(23), std::string(80, ' '));
  EXPECT_EQ(again.rowText(24), std::string(80, ' '));
}

TEST_F(ChatTest, WordPastColumn75MovesToTheNextLineWhole) {
  const std::string head = std::string(10, 'x') + " ";  // columns 2 to 12
  ChatScript script({{head + std::string(70, 'b'), ""}, {"\x1b", ""}});
  chat();
  const ScreenModel& s = script.before[1];
  EXPECT_EQ(s.rowText(20), padded(prompt + head));
  // A line opened by a wrap has no prompt.
  EXPECT_EQ(s.rowText(21), padded(std::string(70, 'b')));
  EXPECT_EQ(s.cursorColumn(), 71);
  EXPECT_EQ(s.cursorRow(), 21);
}

TEST_F(ChatTest, BackspaceShortensTheWordThatAWrapCarriesOver) {
  const std::string head = std::string(10, 'x') + " ";
  ChatScript script({{head + "abc", ""}, {"\b", ""}, {std::string(62, 'd'), ""}, {"\x1b", ""}});
  chat();
  EXPECT_EQ(script.before[1].rowText(20), padded(prompt + head + "abc"));
  EXPECT_EQ(script.before[2].rowText(20), padded(prompt + head + "ab"));
  EXPECT_EQ(script.before[2].cursorColumn(), 15);
  EXPECT_EQ(script.before[3].rowText(20), padded(prompt + head));
  EXPECT_EQ(script.before[3].rowText(21), padded("ab" + std::string(62, 'd')));
}

TEST_F(ChatTest, LineWithoutSpaceGoesOnAtTheNextRowOrBackAtRow19) {
  const std::string full(74, 'a');
  ChatScript script({{full + "z", ""}, {"\r\r\r" + full + "y", ""}, {"\x1b", ""}});
  chat();
  // Row 20: the prompt and 74 characters; the next one starts row 21
  // without a prompt.
  const ScreenModel& s = script.before[1];
  EXPECT_EQ(s.rowText(20), padded(prompt + full));
  EXPECT_EQ(s.rowText(21), padded("z"));
  // Three line ends reach row 24; a full line there goes on at row 19,
  // after the prompt.
  const ScreenModel& t = script.before[2];
  EXPECT_EQ(t.rowText(24), padded(prompt + full));
  EXPECT_EQ(t.rowText(19), padded(prompt + "y"));
  EXPECT_EQ(t.rowText(20), std::string(80, ' '));
  EXPECT_EQ(t.rowText(21), std::string(80, ' '));
}

TEST_F(ChatTest, OtherSysopKeysWorkInsideTheChatButF2DoesNothing) {
  ChatScript script({{"a" + fkey(scanF2) + "b" + fkey(scanF7), ""}, {"\x1b", ""}});
  chat();
  EXPECT_EQ(script.extraEscapes, 0) << "a second chat was opened";
  EXPECT_EQ(script.before[1].rowText(19), padded(banner));
  EXPECT_EQ(script.before[1].rowText(20), padded(prompt + "ab"));
  EXPECT_TRUE(script.inChatBefore[1]);
  EXPECT_EQ(door.timeAdjust, 5);
  EXPECT_FALSE(door.inChat);
}

TEST_F(ChatTest, KeyWaitReturnsThreeAfterTheChat) {
  ChatScript script({{"hello\x1b", ""}, {"\x1b", ""}});
  platformPushExtendedKey(scanF2);
  uint8_t key = 0;
  doorGetKey(key);
  EXPECT_EQ(key, 3);
  // As text, the code after a chat is a dot.
  platformPushExtendedKey(scanF2);
  doorGetTextKey(key);
  EXPECT_EQ(key, '.');
  EXPECT_EQ(script.extraEscapes, 0);
}

TEST_F(ChatTest, F10InsideTheChatEjectsTheCaller) {
  ChatScript script({{"hi" + fkey(scanF10), ""}});
  // Two line ends after "hi" on row 20, then the message.
  EXPECT_EXIT(endOf([&] { chat(); }), ::testing::ExitedWithCode(0),
              "22\\|The SYSOP has terminated the game and is returning you to the BBS!");
}

namespace {
// A caller on COM1 through the built-in UART driver, on an in-memory line.
class RemoteChatTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    connectCallerOnCom1(line);
    ASSERT_TRUE(comOpenOk);
    line.peerTake();
  }
  void TearDown() override {
    disconnectCallerOnCom1();
    ChatTest::TearDown();
  }
  std::string received() {
    comDrainOutput();
    return line.peerTake();
  }
  MemoryLine line;
};
}  // namespace

TEST_F(RemoteChatTest, CallerTypesInYellowAndTheSysopInLightCyan) {
  ChatScript script({{"", "hi"}, {"x", ""}, {"", "\x1b"}}, &line);
  chat();
  EXPECT_EQ(script.extraEscapes, 0);
  const ScreenModel& s = script.before[2];
  EXPECT_EQ(s.rowText(20), padded(prompt + "hix"));
  EXPECT_EQ(s.cell(2, 20).attr, callerAttr);
  EXPECT_EQ(s.cell(3, 20).attr, callerAttr);
  EXPECT_EQ(s.cell(4, 20).attr, sysopAttr);

  const std::string caller = received();
  // The caller's screen gets the banner and the prompt, each key in its
  // side's colour, its own ESC echoed, and then the area cleared.
  EXPECT_NE(caller.find("\x1b[19;1f\x1b[30;43m" + banner + "\x1b[K"), std::string::npos) << caller;
  EXPECT_NE(caller.find("\x1b[20;1f" + prompt + "\x1b[1;36m\x1b[33mhi\x1b[36mx\x1b[33m\x1b"), std::string::npos)
      << caller;
  const std::string cleared = "\x1b[0m\x1b[19;1f\x1b[K\x1b[20;1f\x1b[K\x1b[21;1f\x1b[K\x1b[22;1f\x1b[K\x1b[23;1f\x1b[K"
                              "\x1b[24;1f\x1b[K";
  EXPECT_EQ(caller.substr(caller.size() - cleared.size()), cleared);
  for (int y = 19; y <= 24; ++y) EXPECT_EQ(row(y), std::string(80, ' ')) << "row " << y;
}

TEST_F(RemoteChatTest, CallersLineEndsAndWrapsReachBothScreens) {
  ChatScript script({{"", "ok\r"}, {"", std::string(10, 'c') + " " + std::string(70, 'w')}, {"", "\x1b"}}, &line);
  chat();
  const ScreenModel& s = script.before[2];
  EXPECT_EQ(s.rowText(20), padded(prompt + "ok"));
  EXPECT_EQ(s.rowText(21), padded(prompt + std::string(10, 'c') + " "));
  EXPECT_EQ(s.rowText(22), padded(std::string(70, 'w')));
  const std::string caller = received();
  // The word that passed column 75 is rubbed out on the caller's screen
  // too, from its end back to the column after the space.
  std::string rubOut;
  for (int i = 0; i < 63; ++i) rubOut += "\b \b";
  EXPECT_NE(caller.find("w" + rubOut + "\r\n\x1b[22;1f\x1b[K\x1b[23;1f\x1b[K\x1b[24;1f\x1b[K\x1b[22;1f" + std::string(63, 'w')),
            std::string::npos);
}

TEST_F(RemoteChatTest, CallersDelRubsOutLikeBackspace) {
  const std::string head = std::string(10, 'x') + " ";
  ChatScript script({{"", head + "abc\x7f"}, {"", std::string(62, 'd')}, {"", "\x1b"}}, &line);
  chat();
  EXPECT_EQ(script.before[1].rowText(20), padded(prompt + head + "ab"));
  // The shortened word is the one a wrap carries over.
  EXPECT_EQ(script.before[2].rowText(21), padded("ab" + std::string(62, 'd')));
  const std::string caller = received();
  EXPECT_NE(caller.find("abc\b \b"), std::string::npos) << caller;
  EXPECT_EQ(caller.find('\x7f'), std::string::npos);
}
