/*
 * Checks how an echomail body is composed from its fields and taken apart again. One sample body
 * feeds both directions, so the round trip shows that what the composer writes is what the parser
 * reads. Further texts, written by hand, cover what other programs send: repeated kludges, soft
 * line feeds, text after the tear line and damaged MSGIDs. Parsing sorts the text into lines of a
 * kind, and the lookups for kludges and the first text line work on that result.
 */
#include "echo/ftn_body.h"

#include <gtest/gtest.h>

namespace {
FtnEchoBody sampleBody() {
  FtnEchoBody b;
  b.area = "WALL";
  b.origin = {21, 1, 100, 1};
  b.serial = 0x5a1b2c;
  b.utcOffsetMinutes = 60;
  b.pid = "Door 1.0";
  b.extraKludges = {"WALLCOLOR: 4"};
  b.lines = {"`4Hello there"};
  b.originText = "The Test BBS";
  return b;
}
}  // namespace

TEST(FtnBodyTest, ComposesTheEchomailText) {
  // The serial is padded to eight hex digits, 5a1b2c becoming 005a1b2c. The literal is split after
  // \x01 before CHRS because C is a hex digit and would otherwise be read as part of the escape.
  EXPECT_EQ(ftnComposeEchoBody(sampleBody()),
            "AREA:WALL\r"
            "\x01MSGID: 21:1/100.1 005a1b2c\r"
            "\x01" "CHRS: CP437 2\r"
            "\x01TZUTC: 0100\r"
            "\x01PID: Door 1.0\r"
            "\x01WALLCOLOR: 4\r"
            "`4Hello there\r"
            "---\r"
            " * Origin: The Test BBS (21:1/100.1)\r");
  FtnEchoBody b = sampleBody();
  // The length of 5 is given because the NUL would end a plain C string after "a\rb".
  b.lines = {std::string("a\rb\0c", 5)};
  EXPECT_NE(ftnComposeEchoBody(b).find("a.b.c\r"), std::string::npos) << "a CR or NUL inside a line cannot travel";
}

TEST(FtnBodyTest, TimeZoneOffsets) {
  const std::pair<int16_t, const char*> cases[] = {
      {60, "0100"}, {-300, "-0500"}, {0, "0000"}, {330, "0530"}, {-570, "-0930"}, {840, "1400"}};
  // The offset is written as hours and minutes, with a sign only when negative: 330 is 5 h 30 min,
  // so 0530, and -570 is -0930.
  for (const auto& [minutes, text] : cases) EXPECT_EQ(ftnTzutcText(minutes), text) << minutes;
}

TEST(FtnBodyTest, TheOriginLineIsCutToItsLimit) {
  const FtnAddress a{21, 1, 100, 1};
  EXPECT_EQ(ftnOriginLine("Short", a), " * Origin: Short (21:1/100.1)");
  const std::string cut = ftnOriginLine(std::string(100, 'x'), a);
  EXPECT_EQ(cut.size(), ftnOriginLineMost);
  // The last 14 characters are one x of the cut text and the 13 of " (21:1/100.1)": the text gives
  // way, not the address.
  EXPECT_EQ(cut.substr(cut.size() - 14), "x (21:1/100.1)");
  // A cut that ends on blanks drops them rather than leave them before "(".
  const std::string text = std::string(52, 'y') + "     tail";
  // Uncut, the line would take 11 + 61 + 13 = 85 characters. The cut falls in the run of five
  // blanks, and dropping those leaves 76.
  EXPECT_EQ(ftnOriginLine(text, a), " * Origin: " + std::string(52, 'y') + " (21:1/100.1)");
  // An address too long to leave room keeps the address whole.
  const FtnAddress wide{32767, 32767, 32767, 32767};
  EXPECT_LE(ftnOriginLine(std::string(100, 'z'), wide).size(), ftnOriginLineMost);
}

TEST(FtnBodyTest, ParsesWhatWasComposed) {
  const FtnParsedBody p = ftnParseBody(ftnComposeEchoBody(sampleBody()));
  EXPECT_TRUE(p.hasArea);
  EXPECT_EQ(p.area, "WALL");
  ASSERT_TRUE(p.hasMsgid);
  EXPECT_TRUE(p.msgidAddressValid);
  EXPECT_EQ(p.msgidAddress, (FtnAddress{21, 1, 100, 1}));
  EXPECT_TRUE(p.msgidSerialValid);
  EXPECT_EQ(p.msgidSerial, 0x5a1b2cu);
  EXPECT_EQ(p.chrs, "CP437 2");
  EXPECT_EQ(ftnKludgeValue(p, "WALLCOLOR"), "4");
  EXPECT_EQ(ftnKludgeValue(p, "TZUTC"), "0100");
  // The sample has no REPLY kludge, and the lookup answers that with a result that tests false.
  EXPECT_FALSE(ftnKludgeValue(p, "REPLY"));
  EXPECT_TRUE(p.hasOrigin);
  EXPECT_EQ(p.originText, "The Test BBS");
  EXPECT_TRUE(p.originAddressValid);
  bool found = false;
  EXPECT_EQ(ftnFirstTextLine(p, found), "`4Hello there");
  EXPECT_TRUE(found);
}

TEST(FtnBodyTest, ParsesWhatATosserPassesOn) {
  const std::string text =
      "AREA: WALL \r\n"
      "\x01MSGID: 21:3/7@fsxnet 1A2b3C4d\r"
      "\x01" "CHRS: UTF-8 4\r"
      "\x01MSGID: 9:9/9 00000001\r"
      "\r"
      "   \r"
      "line with a soft\n line feed\r"
      "second line\r"
      "--- Some Editor 1.0\r"
      " * Origin: Joe's (c) place (21:3/7)\r"
      "SEEN-BY: 1/100 3/7\r"
      "\x01PATH: 3/7 1/100\r";
  // The second MSGID, 9:9/9, must not displace the first: the checks below expect 21:3/7 and its
  // serial.
  const FtnParsedBody p = ftnParseBody(text);
  EXPECT_EQ(p.area, "WALL");
  EXPECT_EQ(p.msgidAddressText, "21:3/7@fsxnet");
  EXPECT_EQ(p.msgidAddress, (FtnAddress{21, 3, 7, 0}));
  EXPECT_EQ(p.msgidSerial, 0x1a2b3c4du);
  EXPECT_EQ(p.chrs, "UTF-8 4");
  EXPECT_EQ(p.originText, "Joe's (c) place");
  EXPECT_EQ(p.originAddress, (FtnAddress{21, 3, 7, 0}));
  bool found = false;
  // The empty line and the line of blanks are passed over, and the soft line feed is dropped
  // without putting anything in its place.
  EXPECT_EQ(ftnFirstTextLine(p, found), "line with a soft line feed");
  std::vector<FtnBodyLineKind> kinds;
  for (const FtnBodyLine& l : p.lines) kinds.push_back(l.kind);
  using K = FtnBodyLineKind;
  // Blank lines still count as text here, the repeated MSGID keeps its own entry, and the final CR
  // opens no thirteenth line.
  EXPECT_EQ(kinds, (std::vector<K>{K::area, K::kludge, K::kludge, K::kludge, K::text, K::text, K::text, K::text,
                                   K::tear, K::origin, K::seenBy, K::kludge}));
  EXPECT_EQ(p.lines.back().text, "PATH: 3/7 1/100");
}

TEST(FtnBodyTest, TheFirstTextLineSkipsEverythingElse) {
  struct Case {
    const char* name;
    std::string text;
    bool found;
    const char* line;
  };
  const Case cases[] = {
      {"kludges only", "AREA:WALL\r\x01MSGID: 1:1/1 1\r", false, ""},
      {"tear and origin only", "AREA:WALL\r---\r * Origin: x (1:1/1)\r", false, ""},
      {"a tear with a program", "AREA:WALL\r--- X\r\rtext\r", true, "text"},
      {"four dashes are text", "AREA:WALL\r----\r", true, "----"},
      {"no area line", "hello\r", true, "hello"},
      {"AREA later is text", "\x01MSGID: 1:1/1 1\rAREA:X\r", true, "AREA:X"},
      {"a NUL ends the text", std::string("AREA:W\r\0visible\r", 16), false, ""},
      {"no CR at the end", "AREA:W\rlast", true, "last"},
      {"empty", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Preset to the opposite of the expected answer, so the test fails if the function leaves
    // found unwritten.
    bool found = !c.found;
    EXPECT_EQ(ftnFirstTextLine(ftnParseBody(c.text), found), c.line);
    EXPECT_EQ(found, c.found);
  }
}

TEST(FtnBodyTest, BrokenMsgidsAreMarkedNotTrusted) {
  struct Case {
    const char* kludge;
    bool addressValid;
    bool serialValid;
  };
  // Address and serial are judged apart, so one can be valid without the other. A serial may be
  // shorter than eight hex digits, but nine are too many, and the blank after the colon is
  // optional.
  const Case cases[] = {
      {"MSGID: 21:1/100.1 0000abcd", true, true},
      {"MSGID: 21:1/100.1 123456789", true, false},
      {"MSGID: 21:1/100.1", true, false},
      {"MSGID: <abc@example.org> 1234", false, true},
      {"MSGID:21:1/100 beef", true, true},
      {"MSGID: 21:1/100 xyz", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kludge);
    const FtnParsedBody p = ftnParseBody("AREA:WALL\r\x01" + std::string(c.kludge) + "\r");
    EXPECT_TRUE(p.hasMsgid);
    EXPECT_EQ(p.msgidAddressValid, c.addressValid);
    EXPECT_EQ(p.msgidSerialValid, c.serialValid);
  }
}
