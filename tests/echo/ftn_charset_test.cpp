/*
 * Checks how a CHRS value selects a character set and how text in that set becomes CP437. What has
 * no CP437 form, or is broken, turns into a dot, so the output can be shorter than the input.
 */
#include "echo/ftn_charset.h"

#include <gtest/gtest.h>

TEST(FtnCharsetTest, NamesFromTheChrsKludge) {
  // Only the first word counts, in either case, and the level after it may be absent. It must
  // match whole: UTF-82 is not UTF-8.
  const std::pair<const char*, FtnCharset> cases[] = {
      {"CP437 2", FtnCharset::cp437},  {"IBMPC 2", FtnCharset::cp437},   {"ibmpc", FtnCharset::cp437},
      {"UTF-8 4", FtnCharset::utf8},   {"LATIN-1 2", FtnCharset::latin1}, {"ASCII 1", FtnCharset::ascii},
      {"", FtnCharset::none},          {"CP850 2", FtnCharset::unknown}, {"UTF-82", FtnCharset::unknown},
  };
  for (const auto& [value, charset] : cases) EXPECT_EQ(ftnCharsetFromChrs(value), charset) << value;
  EXPECT_FALSE(ftnCharsetKnown(FtnCharset::unknown));
  EXPECT_FALSE(ftnCharsetKnown(FtnCharset::none));
  EXPECT_TRUE(ftnCharsetKnown(FtnCharset::latin1));
}

TEST(FtnCharsetTest, DecodesToCodePage437) {
  struct Case {
    const char* name;
    FtnCharset charset;
    std::string in;
    std::string out;
  };
  // Broken UTF-8 resumes at the next usable byte: after a lone C3 the z survives, while 80 and FF
  // give a dot apiece. The left arrow's CP437 glyph sits at 1B, so mapping it would turn harmless
  // text into an ESC; a real ESC byte passes as it is.
  const Case cases[] = {
      {"CP437 unchanged", FtnCharset::cp437, "caf\x82 \xdb", "caf\x82 \xdb"},
      {"unknown read as CP437", FtnCharset::unknown, "\x82\x01", "\x82\x01"},
      {"UTF-8 accents and blocks", FtnCharset::utf8, "caf\xc3\xa9 \xe2\x96\x88", "caf\x82 \xdb"},
      {"UTF-8 without a CP437 form", FtnCharset::utf8, "\xe2\x82\xac!", ".!"},  // the euro sign
      {"UTF-8 emoji", FtnCharset::utf8, "a\xf0\x9f\x98\x80z", "a.z"},
      {"UTF-8 arrow is no ESC", FtnCharset::utf8, "\xe2\x86\x90", "."},
      {"UTF-8 broken sequences", FtnCharset::utf8, "a\xc3z\x80\xff", "a.z.."},
      {"UTF-8 overlong", FtnCharset::utf8, "\xc0\xaf\xe0\x80\xaf", "..."},
      {"UTF-8 surrogate", FtnCharset::utf8, "\xed\xa0\x80", "."},
      {"UTF-8 cut at the end", FtnCharset::utf8, "ok\xe2\x96", "ok."},
      {"UTF-8 controls pass", FtnCharset::utf8, "\x1b[1m", "\x1b[1m"},
      {"Latin-1", FtnCharset::latin1, "caf\xe9 \xa3", "caf\x82 \x9c"},
      {"Latin-1 without a CP437 form", FtnCharset::latin1, "\xbe\x85", ".."},
      {"ASCII", FtnCharset::ascii, "plain\xe9", "plain."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ftnDecodeToCp437(c.in, c.charset), c.out);
  }
}
