// The text helpers that the control file, the command line and every drop
// file share.
#include <gtest/gtest.h>

#include <string>

#include "config/control_file.h"
#include "config/drop_file.h"

namespace {
struct NumberCase {
  std::string text;
  int32_t expected;
};

TEST(TextToNumber, ConvertsOnlyWholeTextsThatFitIn32Bits) {
  const NumberCase cases[] = {
      {"123", 123},
      {"0", 0},
      {"  42", 42},  // leading spaces are skipped
      {"+7", 7},
      {"-5", -5},
      {"007", 7},
      {"$1F", 31},
      {"$ff", 255},
      {"-$10", -16},
      {"  $A", 10},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", 0},            // one past the signed range
      {"-2147483649", 0},
      {"99999999999999999999", 0},  // would wrap a 64-bit accumulator's naive check too
      {"$7FFFFFFF", 2147483647},
      {"$FFFFFFFF", -1},            // the hexadecimal digits are the 32-bit pattern
      {"$100000000", 0},
      {"$00000000FF", 255},         // leading zeros do not count against the width
      {"", 0},
      {" ", 0},
      {"+", 0},
      {"-", 0},
      {"$", 0},
      {"-$", 0},
      {"12 ", 0},  // a trailing space is not consumed
      {"1a", 0},
      {"0x10", 0},
      {"$G", 0},
      {"\t5", 0},  // only spaces are skipped
      {"- 5", 0},
      {"+-5", 0},
      {"1.5", 0},
      {"$-5", 0},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(textToNumber(c.text), c.expected) << '"' << c.text << '"';
}

TEST(UpperString, RaisesOnlyAsciiLetters) {
  EXPECT_EQ(upperString("abc xyz ABC 09 `{@["), "ABC XYZ ABC 09 `{@[");
  // Letters in the upper half of code page 437 stay as they are.
  const std::string cp437 = "\x81\x82\xa4\xe1";
  EXPECT_EQ(upperString("m" + cp437 + "z"), "M" + cp437 + "Z");
  EXPECT_EQ(upperString(std::string("a\0b", 3)), std::string("A\0B", 3));
}

struct SplitCase {
  std::string full;
  NameSeparators separators;
  std::string first;
  std::string last;
};

TEST(SplitName, FirstNameBeforeTheFirstSeparatorTheRestRunTogether) {
  const SplitCase cases[] = {
      {"JOHN SMITH", NameSeparators::space, "JOHN", "SMITH"},
      {"VAN DER BERG", NameSeparators::space, "VAN", "DERBERG"},
      {"john van der berg", NameSeparators::space, "john", "vanderberg"},
      {" JOHN SMITH", NameSeparators::space, "", "JOHNSMITH"},
      {"SYSOP", NameSeparators::space, "SYSOP", ""},
      {"JOHN   SMITH  ", NameSeparators::space, "JOHN", "SMITH"},
      {"", NameSeparators::space, "", ""},
      {std::string("JOHN\0SMITH", 10), NameSeparators::space, std::string("JOHN\0SMITH", 10), ""},
      {std::string("JOHN\0SMITH\0\0", 12), NameSeparators::spaceAndNul, "JOHN", "SMITH"},
      {std::string("JOHN VAN\0DYKE", 13), NameSeparators::spaceAndNul, "JOHN", "VANDYKE"},
  };
  for (const SplitCase& c : cases) {
    const SplitName name = splitName(c.full, c.separators);
    EXPECT_EQ(name.first, c.first) << c.full;
    EXPECT_EQ(name.last, c.last) << c.full;
  }
}

TEST(NumberToText, PlainDecimalDigits) {
  EXPECT_EQ(numberToText(0), "0");
  EXPECT_EQ(numberToText(12), "12");
  EXPECT_EQ(numberToText(65535), "65535");
}

struct WordCase {
  std::string line;
  std::string word1, word2, word3, rest;
  int count;
};

TEST(ControlLineWords, WordsRestOfLineAndCount) {
  const std::string longWord(100, 'x');
  const WordCase cases[] = {
      {"BBSTYPE QUICK", "BBSTYPE", "QUICK", "", "QUICK", 2},
      {"bbstype quick", "BBSTYPE", "QUICK", "", "quick", 2},
      {"   PORT2   2f8   3  extra ", "PORT2", "2F8", "3", "2f8   3  extra", 3},
      {"BBSNAME My   Board  ", "BBSNAME", "MY", "BOARD", "My   Board", 3},
      {"BBSTYPE\tQUICK", "BBSTYPE\tQUICK", "", "", "", 1},  // a tab is part of a word
      {"FOSSIL", "FOSSIL", "", "", "", 1},
      {"", "", "", "", "", 0},
      {"     ", "", "", "", "", 0},
      {";BBSTYPE QUICK", ";BBSTYPE", "QUICK", "", "QUICK", 0},
      {"A;", "A;", "", "", "", 0},                     // semicolon second: a comment
      {" ;x", ";X", "", "", "", 0},                     // the same after one space
      {"  ;x", ";X", "", "", "", 1},                    // not after two: an unknown key
      {"KEY " + longWord + " z", "KEY", std::string(80, 'X'), "Z", std::string(80, 'x'), 3},
  };
  for (const WordCase& c : cases) {
    EXPECT_EQ(getWord(c.line, 1), c.word1) << c.line;
    EXPECT_EQ(getWord(c.line, 2), c.word2) << c.line;
    EXPECT_EQ(getWord(c.line, 3), c.word3) << c.line;
    EXPECT_EQ(restOfLine(c.line), c.rest) << c.line;
    EXPECT_EQ(countWords(c.line), c.count) << c.line;
  }
}
}  // namespace
