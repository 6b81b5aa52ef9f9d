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

TEST(CharsetTest, CallersUtf8BecomesCp437TextOrADot) {
  struct Case { std::string utf8; std::string cp437; };
  const Case cases[] = {
      {"abc\r\b\x7f\t\x1b", "abc\r\b\x7f\t\x1b"},  // keys only as their own bytes
      {"\u00e9\u00fc\u00df", "\x82\x81\xe1"},
      {"\u2554\u2588\u00a0", "\xc9\xdb\xff"},    // glyphs above 127 are the door's to judge
      // The glyphs of CR, BS, Ctrl-A, TAB, ESC and DEL are no keys.
      {"\u266a\u25d8\u263a\u25cb\u2190\u2302", "......"},
      {"\u20ac\u4e2d\U0001f600", "..."},          // none in code page 437
      // Overlong forms of "/", a surrogate, a code point beyond Unicode.
      {"\xc0\xaf|\xe0\x80\xaf|\xf0\x80\x80\xaf", ".|.|."},
      {"\xed\xa0\x80|\xf4\x90\x80\x80|\xf7\xbf\xbf\xbf", ".|.|."},
      // Broken off: the next byte counts on its own.
      {"\xc3" "a", ".a"},
      {"\xe2\x99\r", ".\r"},
      {"\xe9t\x80\xbf\xff\xf8", ".t...."},       // stray bytes above 127
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.utf8), c.cp437) << c.utf8;
}

TEST(CharsetTest, SequencesSplitAcrossReadsAnywhere) {
  const std::string typed = "a\u00e9\u2554\U0001f600\xe0\x80\xaf\u266a\r";
  const std::string expected = "a\x82\xc9..." "\r";
  for (std::size_t cut = 0; cut <= typed.size(); ++cut) {
    for (std::size_t cut2 = cut; cut2 <= typed.size(); ++cut2) {
      MemoryLine line;
      line.activate();
      line.setUtf8(true);
      line.peerSend(typed.substr(0, cut));
      line.peerSend(typed.substr(cut, cut2 - cut));
      line.peerSend(typed.substr(cut2));
      std::string got;
      while (line.inputReady()) got.push_back(static_cast<char>(line.takeInput()));
      EXPECT_EQ(got, expected) << "cut at " << cut << " and " << cut2;
    }
  }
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
