#include "platform/text/charset.h"

#include <gtest/gtest.h>

#include "support/memory_line.h"

namespace {
std::string encode(const std::string& cp437) {
  Utf8Encoder e;
  std::string out;
  for (char c : cp437) e.put(static_cast<uint8_t>(c), out);
  return out;
}

std::string decode(const std::string& utf8) {
  Utf8Decoder d;
  std::string out;
  for (char c : utf8) d.put(static_cast<uint8_t>(c), out);
  return out;
}
}  // namespace

TEST(CharsetTest, GlyphsBecomeUtf8AndControlsAndSequencesPass) {
  struct Case { std::string cp437; std::string utf8; };
  const Case cases[] = {
      {"plain", "plain"},
      {"\xc9\xcd\xbb", "\u2554\u2550\u2557"},                  // box drawing
      {"\x82t\xe9", "\u00e9t\u0398"},                         // accent and Greek
      {"\xaf\x01\x7f", "\u00bb\u263a\u2302"},                 // the chat prompt, a face, the house
      {"\r\n\b\a\t\f", "\r\n\b\a\t\f"},                        // controls act on the terminal
      {"\x1b[1;33m\xdb\x1b[K\x1b" "c", "\x1b[1;33m\u2588\x1b[K\x1b" "c"},
  };
  for (const Case& c : cases) EXPECT_EQ(encode(c.cp437), c.utf8) << c.utf8;
}

TEST(CharsetTest, CallersUtf8BecomesCp437) {
  struct Case { std::string utf8; std::string cp437; };
  const Case cases[] = {
      {"abc\r", "abc\r"},
      {"\u00e9\u00fc", "\x82\x81"},
      {"\u2554", "\xc9"},
      {"\u4e2d", "?"},           // no such character in code page 437
      {"\xc3" "a", "?a"},        // a sequence broken off keeps the next byte
      {"\xff" "b", "?b"},
      {"\xf0\x9f\x98\x80", "?"}, // a four-byte character
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.utf8), c.cp437) << c.utf8;
}

TEST(CharsetTest, LineTranslatesBothWaysWhenSetToUtf8) {
  MemoryLine line;
  line.activate();
  line.setUtf8(true);
  for (char c : std::string("\xc4\xc4")) line.send(static_cast<uint8_t>(c));
  EXPECT_EQ(line.peerTake(), "\u2500\u2500");
  line.peerSend("\u00e9");
  EXPECT_EQ(line.takeInput(), 0x82);
  line.setUtf8(false);
  line.send(0xc4);
  EXPECT_EQ(line.peerTake(), "\xc4");
}
