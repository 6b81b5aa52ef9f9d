// What today's callers type: Backspace sent as DEL, accented letters in
// code page 437 or in UTF-8, and the character set their terminal shows,
// learnt from a cursor-position report.
#include <gtest/gtest.h>

#include <string>

#include "config/control_file.h"
#include "door/environment.h"
#include "door/input.h"
#include "door/session.h"
#include "platform/host/clock.h"
#include "support/test_clock.h"
#include "support/remote_fixture.h"

namespace {
class CallerTextTest : public RemoteDoorTest {
 protected:
  std::string inputLine() {
    std::string s;
    doorInputLine(s);
    return s;
  }
};
}  // namespace

TEST_F(CallerTextTest, DelFromTheCallerIsBackspaceAtTheEditLine) {
  line.peerSend("ab\x7f\x7f\x7f" "cd\x7f\r");
  EXPECT_EQ(inputLine(), "c");
  const std::string echo = received();
  // Each DEL that had a character to take rubs it out; the one on an empty
  // line sends nothing, and no DEL goes back to the caller.
  EXPECT_NE(echo.find("ab\b \b\b \bcd\b \b"), std::string::npos) << echo;
  EXPECT_EQ(echo.find('\x7f'), std::string::npos);
}

TEST_F(CallerTextTest, LettersKeyKeepsLatinLettersAndOnlyThem) {
  struct Case {
    bool letters;
    bool utf8;
    std::string sent;
    std::string line;  // code page 437
    std::string echo;  // as the caller's terminal gets it
  };
  // é è ß Ñ, then α and ± (Greek and mathematical signs stay dots).
  const Case cases[] = {
      {false, false, "Caf\x82 cr\x8ame \xe1\xa5\xe0\xf1\r", "Caf. cr.me ....", "Caf. cr.me ...."},
      {true, false, "Caf\x82 cr\x8ame \xe1\xa5\xe0\xf1\r", "Caf\x82 cr\x8ame \xe1\xa5..",
       "Caf\x82 cr\x8ame \xe1\xa5.."},
      {false, true, "Caf\xc3\xa9 cr\xc3\xa8me \xc3\x9f\xc3\x91\xce\xb1\xc2\xb1\r", "Caf. cr.me ....",
       "Caf. cr.me ...."},
      {true, true, "Caf\xc3\xa9 cr\xc3\xa8me \xc3\x9f\xc3\x91\xce\xb1\xc2\xb1\r", "Caf\x82 cr\x8ame \xe1\xa5..",
       "Caf\xc3\xa9 cr\xc3\xa8me \xc3\x9f\xc3\x91.."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + (c.utf8 ? " utf8" : " cp437"));
    door.keepLetters = c.letters ? 1 : 0;
    line.setUtf8(c.utf8);
    line.peerSend(c.sent);
    EXPECT_EQ(inputLine(), c.line);
    const std::string echo = received();
    EXPECT_NE(echo.find(c.echo), std::string::npos) << echo;
  }
}

TEST_F(CallerTextTest, Utf8CallersTypeTextNeverControlCodes) {
  struct Case {
    bool letters;
    std::string sent;
    std::string line;  // code page 437
  };
  const Case cases[] = {
      // The note (CR's glyph) ends no line, the inverse bullet (BS's)
      // erases nothing, the face (Ctrl-A's) is not swallowed.
      {false, "a\u266ab\r", "a.b"},
      {false, "ab\u25d8c\r", "ab.c"},
      {false, "a\u263ab\r", "a.b"},
      {false, "\u20ac5 \u2302\r", ".5 ."},
      {false, "\xc0\xaf\xe0\x80\xaf/\r", "../"},
      {false, "\xe9t\r", ".t"},  // a code page 437 key sent into a UTF-8 line
      {false, "ab\bc\x7f" "d\tz\x1b\r", "ad\tz."},
      {true, "\u00e9\u2588\u00e1\u00f1\u03b1\r", "\x82.\xa0\xa4."},
      {false, "\u00e9\u2588\u00e1\r", "..."},
  };
  line.setUtf8(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    door.keepLetters = c.letters ? 1 : 0;
    line.peerSend(c.sent);
    EXPECT_EQ(inputLine(), c.line);
    received();
  }
}

namespace {
// A clock whose every step lets the caller's terminal act: it sees what the
// door has sent so far and answers the cursor-position request when it has
// come, in one piece or in two (the second a step later).
class TerminalClock : public TestClock {
 public:
  TerminalClock(MemoryLine& line, std::string answer, bool split)
      : TestClock(12, 0, 0), line_(line), answer_(std::move(answer)), split_(split) {}
  void advance(uint32_t ms) override {
    TestClock::advance(ms);
    while (platformHardwareTick()) {
    }
    platformFlushAll();
    seen += line_.peerTake();
    if (answer_.empty() || seen.find("\x1b[6n") == std::string::npos) return;
    const std::size_t piece = split_ ? 3 : answer_.size();
    line_.peerSend(answer_.substr(0, piece));
    answer_.erase(0, piece);
  }
  std::string seen;

 private:
  MemoryLine& line_;
  std::string answer_;
  bool split_;
};

class CharsetDetectionTest : public RemoteDoorTest {
 protected:
  void SetUp() override {
    RemoteDoorTest::SetUp();
    door.comPort = 1;
    door.localMode = false;
  }
  // Asks, with a terminal that gives this answer; what it saw of the
  // question is left in seen, and the time taken in waitedMs.
  bool detect(const std::string& answer, bool split = false) {
    TerminalClock terminal(line, answer, split);
    platformSetClock(&terminal);
    const bool utf8 = doorDetectUtf8();
    terminal.advance(0);
    seen = terminal.seen + received();
    waitedMs = terminal.monotonicMs();
    platformSetClock(&clock);
    return utf8;
  }
  // What reaches the door as keys afterwards.
  static std::string keys() { return takeCallerKeys(); }
  std::string seen;
  uint64_t waitedMs = 0;
};
}  // namespace

TEST_F(CharsetDetectionTest, ColumnsBeforeAndAfterTheTestCharacterTellTheCharacterSet) {
  struct Case {
    const char* terminal;
    std::string answer;
    bool split;
    bool utf8;
  };
  const Case cases[] = {
      {"UTF-8", "\x1b[5;1R\x1b[5;2R", false, true},
      {"code page 437", "\x1b[5;1R\x1b[5;3R", false, false},
      {"UTF-8, answers in pieces", "\x1b[12;1R\x1b[12;2R", true, true},
      {"UTF-8, not back in column 1", "\x1b[5;7R\x1b[5;8R", false, true},
      {"test character not drawn", "\x1b[5;1R\x1b[5;1R", false, false},
      {"only one answer", "\x1b[5;2R", false, false},
      {"silent", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    line.peerTake();
    EXPECT_EQ(detect(c.answer, c.split), c.utf8);
    // Any sequence left open is ended, the cursor asked for before and
    // after the test character in UTF-8, then the character rubbed out
    // again on any terminal.
    EXPECT_NE(seen.find("\x1b[0m\r\x1b[6n\xc3\xa9\x1b[6n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\r  \r"), std::string::npos) << seen;
    if (c.answer.size() < 10) {
      EXPECT_GE(waitedMs, utf8AnswerLimitMs);
      EXPECT_LE(waitedMs, utf8AnswerLimitMs + 20);
    } else {
      EXPECT_LT(waitedMs, 100u);
    }
    // The answers never reach the door as keys; what the caller types
    // after them does.
    line.peerSend("k");
    EXPECT_EQ(keys(), "k");
  }
}

TEST_F(CharsetDetectionTest, LateAnswersAreTakenOutButOtherEscapesPass) {
  EXPECT_FALSE(detect(""));
  // The answers come after the door stopped waiting, among typed keys; an
  // ESC that begins no report is the caller's.
  line.peerSend("a\x1b[7;1Rb\x1b");
  line.peerSend("[A\x1b[7;2R");
  EXPECT_EQ(keys(), "ab\x1b[A");
  // Only the two answers are taken: the next one is the caller's typing.
  line.peerSend("\x1b[1;1R");
  EXPECT_EQ(keys(), "\x1b[1;1R");
}
