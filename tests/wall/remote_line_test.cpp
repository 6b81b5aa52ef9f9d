#include "wall/remote_line.h"

#include <gtest/gtest.h>

#include "wall/wall_file.h"

TEST(RemoteLineTest, TheFromNameFollowsALocalCallersNameRules) {
  struct Case { std::string from; std::string first; std::string last; };
  const Case cases[] = {
      {"John Smith", "JOHN", "SMITH"},
      {"john q. public", "JOHN", "PUBLIC"},     // the initial is the last word's
      {"Cher", "CHER", ""},
      {"   lots   of\tblanks  ", "LOTS", "BLANKS"},
      {"", "", ""},
      {std::string(40, 'a') + " b", std::string(30, 'A'), "B"},
      {"Evil\x1b[2JName Bob", "EVIL.NAME", "BOB"},  // nothing of it may act on a terminal
      {"\x8e" "ke \x99rn", "\x8e" "KE", "\x99RN"},   // CP437 letters stay (only a-z are raised)
  };
  for (const Case& c : cases) {
    const RemoteName n = remoteNameFrom(c.from);
    EXPECT_EQ(n.first, c.first) << c.from;
    EXPECT_EQ(n.last, c.last) << c.from;
  }
}

TEST(RemoteLineTest, ControlBytesAndEscapeSequencesBecomeADotColourCodesStay) {
  struct Case { std::string in; std::string out; };
  const Case cases[] = {
      {"plain text", "plain text"},
      {"`4red `%white", "`4red `%white"},
      {"a\x1b[1;31mb", "a.b"},
      {"\x1b[2J\x1b[H", ".."},
      {"x\x1b(By", "x.y"},          // a character-set switch, intermediate and final
      {"x\x1b" "7y", "x.y"},        // save cursor
      {"end\x1b", "end."},
      {"cut\x1b[12", "cut."},       // a sequence the text ends inside
      {"bell\x07 tab\t cr\r del\x7f nul", std::string("bell. tab. cr. del. nul")},
      {"\xb0\xb1\xb2 \x9b", "\xb0\xb1\xb2 \x9b"},  // the PC's glyphs are text
  };
  for (const Case& c : cases) EXPECT_EQ(remoteTextSafe(c.in, 255), c.out) << c.in;
  EXPECT_EQ(remoteTextSafe(std::string(100, 'x'), 64), std::string(64, 'x'));
  // Cut after the sequences are made dots: 62 letters, one sequence, more.
  EXPECT_EQ(remoteTextSafe(std::string(62, 'x') + "\x1b[31m" + "yz", 64), std::string(62, 'x') + ".y");
}

TEST(RemoteLineTest, TheColourIsTheKludgesWhenItNamesOne) {
  struct Case { std::optional<std::string> value; char color; };
  const Case cases[] = {
      {"4", '4'}, {"%", '%'}, {"0", '0'}, {"!", '!'},
      {std::nullopt, '\0'}, {"", '\0'}, {"x", '\0'}, {"45", '\0'}, {"`", '\0'},
  };
  for (const Case& c : cases) EXPECT_EQ(remoteColorChar(c.value), c.color) << c.value.value_or("(none)");
}

TEST(RemoteLineTest, ALineFromElsewhereHasTheFormOfALocalOneAndItsLogEntryTheOrigin) {
  RemoteLine line;
  line.name = {"JOHN", "SMITH"};
  line.colorChar = '5';
  line.text = std::string(70, 't');
  line.origin = "21:2/100.1 The Other Den";
  EXPECT_EQ(remoteWallLine(line), wallLineFor("JOHN", "SMITH", '5', std::string(64, 't')));
  const std::vector<std::string> entry = remoteLogEntry(line);
  ASSERT_EQ(entry.size(), 3u);
  EXPECT_EQ(entry[0], "JOHN SMITH" + std::string(16, ' ') + "21:2/100.1 The Other Den");
  EXPECT_EQ(entry[1], std::string(70, 't'));  // the whole text, as a local caller's typed line
  EXPECT_EQ(entry[2], "");
}
