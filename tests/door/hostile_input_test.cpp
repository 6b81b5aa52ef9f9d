// Callers who send what no terminal should: escape sequences, NUL and
// 8-bit bytes in a typed line, a flood far beyond what the door reads, a
// hang-up in the middle of a sequence. The door keeps working, hands out
// lines that hold nothing a caller could use to reach the screen or the
// wall, and ends with exit code 0 when the caller is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "door/input.h"
#include "support/remote_fixture.h"

namespace {
class HostileInputTest : public RemoteDoorTest {
 protected:
  std::string inputLine() {
    std::string s;
    doorInputLine(s);
    return s;
  }
  // Takes everything the caller sent that has reached the door so far.
  static std::string drainCaller() { return takeCallerKeys(); }
};

bool onlyText(const std::string& line) {
  for (char c : line) {
    if (!(c == '\t' || (c >= 32 && c <= 126))) return false;
  }
  return true;
}
}  // namespace

TEST_F(HostileInputTest, ControlAndEightBitBytesInALineBecomeDots) {
  struct Case { std::string sent; std::string line; };
  const Case cases[] = {
      {"a\x1b[31mb\r", "a.[31mb"},                      // an escape sequence loses its ESC
      {std::string("n\0u\0l\r", 6), "nul"},              // NUL is passed over
      {"x\x01y\x0ez\r", "xyz"},                           // Ctrl-A and Ctrl-N too
      {"\xe9t\xe9\x7f\xff\r", ".t."},                     // 8-bit bytes; DEL takes one back
      {"\x1b]2 title\x07\x9b" "2J\r", ".]2 title..2J"},   // OSC, BEL and the 8-bit CSI
      {"\x0c\x0b\x0a\x1a\x04\r", "....."},                // FF, VT, LF, Ctrl-Z, Ctrl-D
      {"tab\there\r", "tab\there"},                      // a tab is text
  };
  for (const Case& c : cases) {
    line.peerSend(c.sent);
    const std::string got = inputLine();
    EXPECT_EQ(got, c.line);
    EXPECT_TRUE(onlyText(got));
    // What the caller gets back is the line as stored: no byte the caller
    // sent that could act on a terminal comes back.
    const std::string echo = received();
    EXPECT_NE(echo.find(c.line), std::string::npos);
    for (char b : c.sent) {
      if (b == '\x1b' || b == '\x07' || static_cast<uint8_t>(b) >= 0x80) {
        EXPECT_EQ(echo.find(b), std::string::npos) << int(static_cast<uint8_t>(b));
      }
    }
  }
}

TEST_F(HostileInputTest, AFloodLeavesTheRingBoundedAndTheDoorWorking) {
  // A quarter of a megabyte at once: the driver's 2048-byte ring takes the
  // bytes as the door reads them; whatever finds the ring full is dropped,
  // as by a full receive buffer, and what arrives is in order.
  std::string flood;
  for (int i = 0; i < (256 << 10); ++i) flood.push_back(static_cast<char>(i * 7919 % 251));
  line.peerSend(flood);
  const std::string got = drainCaller();
  ASSERT_GE(got.size(), 2048u);
  EXPECT_EQ(got.substr(0, 2048), flood.substr(0, 2048));
  std::size_t at = 0;
  for (char c : got) {
    at = flood.find(c, at);
    ASSERT_NE(at, std::string::npos);
    ++at;
  }
  EXPECT_FALSE(line.inputReady());
  // Afterwards a typed line comes through whole.
  line.peerSend("still here\r");
  EXPECT_EQ(inputLine(), "still here");
}

TEST_F(HostileInputTest, ALongLineKeeps255CharactersAndEchoesTheRest) {
  line.peerSend(std::string(1000, 'q') + "\r");
  EXPECT_EQ(inputLine(), std::string(255, 'q'));
  const std::string echo = received();
  EXPECT_EQ(std::count(echo.begin(), echo.end(), 'q'), 1000);
}

TEST_F(HostileInputTest, HangingUpInTheMiddleOfASequenceEndsWithCode0) {
  line.peerSend("half a line \x1b[1;3");
  line.peerHangUp();
  EXPECT_EXIT(inputLine(), ::testing::ExitedWithCode(0), "");
}
