/*
 * Checks what the door's key and line readers make of keys from the local keyboard. Most tests
 * queue their keys first and then read, so a line needs its closing Enter in the queue or the read
 * would go on waiting. Commands after a semicolon stay in door.stackedInput between calls, which
 * makes the order of the reads matter.
 */
#include "door/input.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/line.h"

#include "support/door_fixture.h"

namespace {
using InputTest = DoorTest;

std::string inputLine() {
  std::string s;
  doorInputLine(s);
  return s;
}
}  // namespace

TEST_F(InputTest, TextKeysReplaceWhatCannotBeText) {
  struct Case { uint8_t in; uint8_t out; };
  // Backspace, Tab and Enter pass unchanged and DEL (127) becomes backspace (8), but a line feed
  // (10) counts as unprintable and becomes a dot.
  const Case cases[] = {{8, 8}, {9, 9}, {13, 13}, {32, 32}, {126, 126}, {27, '.'},
                        {2, '.'}, {10, '.'}, {127, 8}, {200, '.'}, {0x82, '.'}};
  for (const Case& c : cases) {
    platformPushKey(c.in);
    uint8_t key = 0;
    doorGetTextKey(key);
    EXPECT_EQ(key, c.out) << int(c.in);
  }
}

TEST_F(InputTest, CtrlAAndCtrlNAreSwallowed) {
  type("\x01\x0e" "z");
  uint8_t key = 0;
  doorGetKey(key);
  EXPECT_EQ(key, 'z');
}

TEST_F(InputTest, ExtendedKeysOtherThanFunctionKeysAreIgnored) {
  platformPushExtendedKey(72);  // up arrow
  type("k");
  uint8_t key = 0;
  doorGetKey(key);
  EXPECT_EQ(key, 'k');
}

TEST_F(InputTest, LineInputEchoesAndEditsWithBackspace) {
  // The first backspace finds an empty line and does nothing; the second removes the b, which
  // leaves "ac".
  type("\bab\bc\r");
  EXPECT_EQ(inputLine(), "ac");
  EXPECT_EQ(row(1).substr(0, 3), "ac ");
  EXPECT_EQ(platformScreen().whereY(), 2);
}

TEST_F(InputTest, StackedCommandsAreHandedOutOneByOne) {
  type("a;b;c\r");
  EXPECT_EQ(inputLine(), "a");
  EXPECT_EQ(inputLine(), "b");  // no key needed: the queue is empty now
  EXPECT_EQ(inputLine(), "c");
  EXPECT_TRUE(door.stackedInput.empty());
  EXPECT_EQ(row(1).substr(0, 5), "a;b;c");
  EXPECT_EQ(row(2).substr(0, 1), "b");
  EXPECT_EQ(row(3).substr(0, 1), "c");
}

TEST_F(InputTest, EmptyStackedCommandReadsTheKeyboardAgain) {
  type("a;;b\rtyped\r");
  EXPECT_EQ(inputLine(), "a");
  // The empty command between the semicolons sends this call to the keyboard, while b stays queued
  // for the next one.
  EXPECT_EQ(inputLine(), "typed");
  EXPECT_EQ(inputLine(), "b");
  type(";\r");
  EXPECT_EQ(inputLine(), "");
  EXPECT_TRUE(door.stackedInput.empty());
}

TEST_F(InputTest, LongLinesKeep255Characters) {
  type(std::string(300, 'w') + "\r");
  EXPECT_EQ(inputLine().size(), 255u);
}

TEST_F(InputTest, LocalSessionEndsOnHangupOrTerminateSignal) {
  for (int signal : {SIGHUP, SIGTERM}) {
    // The statement runs in a child process, so neither the raised signal nor the exit reaches the
    // test program itself.
    EXPECT_EXIT(
        {
          platformInstallLineSignals();
          std::raise(signal);
          uint8_t key = 0;
          doorWaitKey(key);
        },
        ::testing::ExitedWithCode(0), "")
        << signal;
  }
}
