/*
 * Exercises reading, writing and comparing FTN packets as raw byte strings, with no network
 * involved. Two sources feed the tests: hand-laid bytes from fixture(), which check the reader
 * independently, and samplePacket(), which goes through the writer and then back through the
 * reader. The damaged and cut packets are derived from the hand-laid bytes, so their offsets
 * depend on the layout there: a 58-byte header, then messages that start with seven 16-bit words
 * and a 20-byte date. The last tests cover password comparison, date text, a packet built from one
 * echomail and reading from disk.
 */
#include "echo/ftn_packet.h"

#include "echo/ftn_echomail.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "support/scratch_dir.h"

namespace {
// Packets built byte by byte, as other programs write them, so that the
// reader is not only checked against this program's own writer.
struct Bytes {
  std::string b;
  // Low byte first, whatever the host's byte order: 2026 is 0x07EA and goes out as EA 07.
  // Returning *this lets a whole record be written as one chain in field order.
  Bytes& w(uint16_t v) {
    b.push_back(static_cast<char>(v & 0xff));
    b.push_back(static_cast<char>(v >> 8));
    return *this;
  }
  // A width of 0 means no padding. Otherwise text must not be longer than width, because the
  // subtraction is unsigned and would wrap to a huge count.
  Bytes& s(std::string_view text, std::size_t width = 0) {
    b.append(text);
    if (width) b.append(width - text.size(), '\0');
    return *this;
  }
  // The terminator is built as a one-character string because a "\0" literal would convert to an
  // empty string_view and add nothing.
  Bytes& z(std::string_view text) { return s(text).s(std::string(1, '\0')); }
};

enum class Form { type2, fsc0039, fsc0048 };

// From 21:1/100.7 to 21:1/200 (point fields only where the form has them),
// two messages, closing word.
std::string fixture(Form form) {
  Bytes p;
  const bool plus = form != Form::type2;
  // The first ten words fill offsets 0 to 19: origin and destination node, year, month, day, hour,
  // minute, second, a zero word and the packet version 2. Month 11 is December, since this field
  // counts from 0.
  p.w(100).w(200).w(2026).w(11).w(24).w(13).w(5).w(9).w(0).w(2);
  // The fsc0048 form puts 0xffff in the origin net and carries the real net, 1, in the aux net
  // field below. The reader has to bring both forms to the same origin address.
  p.w(form == Form::fsc0048 ? 0xffff : 1).w(1);  // origin net, destination net
  p.s("\x0f\x01").s("PaSs", 8).w(21).w(21);      // product, revision, password, zones
  if (plus) {
    // 0x0100 is stored as 00 01 and 0x0001 as 01 00, so the two capability words mirror each
    // other. Product high byte 0x02 joins the low byte 0x0f written earlier to give the product
    // code 0x020f that the test expects.
    p.w(form == Form::fsc0048 ? 1 : 0).w(0x0100).s("\x02\x03").w(0x0001);  // aux net, copy, product high, minor, word
    // Zones again, then origin point 7 and destination point 0, then four filler bytes. Both
    // branches add 20 bytes after offset 38, so the header is 58 bytes in each form.
    p.w(21).w(21).w(7).w(0).s(std::string("\x11\x22\x33\x44", 4));
  } else {
    p.s(std::string(20, '\0'));
  }
  const char* texts[] = {"AREA:WALL\rfirst\r", "AREA:WALL\r\x01MSGID: 21:1/100.7 0000abcd\rsecond\r"};
  for (const char* text : texts) {
    p.w(2).w(100).w(200).w(1).w(1).w(0x0100).w(0);
    p.s("24 Dec 26  13:05:09", 19).s(std::string(1, '\0'));
    p.z("All").z("Some One").z("Wall").z(text);
  }
  // A zero word where the next message's type word would stand ends the packet.
  p.w(0);
  return p.b;
}

FtnPacket samplePacket() {
  FtnPacket p;
  p.header.origin = {21, 1, 100, 1};
  p.header.destination = {21, 1, 100, 0};
  p.header.date = {2026, 12, 25, 11, 2, 54};
  p.header.password = "secret";
  // Larger than one byte on purpose: it survives a round trip only if both the low byte 0xfe and
  // the high byte 0x01 are written and joined again.
  p.header.productCode = 0x1fe;
  p.header.revisionMajor = 1;
  p.header.revisionMinor = 2;
  FtnPackedMessage m;
  m.originNode = 100;
  m.destinationNode = 100;
  m.originNet = 1;
  m.destinationNet = 1;
  m.attribute = 0x0100;
  m.dateTime = ftnMessageDateText(p.header.date);
  m.toName = "All";
  m.fromName = "Anna B";
  m.subject = "Wall";
  m.text = "AREA:WALL\rhello\r";
  p.messages = {m, m};
  // The two messages differ only in text, so a reader that repeated or swapped them would fail the
  // comparison.
  p.messages[1].text = "AREA:WALL\rsecond\r";
  return p;
}
}  // namespace

TEST(FtnPacketTest, ReadsTheThreeHeaderForms) {
  struct Case {
    Form form;
    FtnPacketForm read;
    FtnAddress origin;
    uint16_t productCode;
  };
  // The plain type 2 header has zeros where the others hold a point and a product high byte, so
  // point 0 and product code 0x0f are expected there.
  const Case cases[] = {
      {Form::type2, FtnPacketForm::type2, {21, 1, 100, 0}, 0x0f},
      {Form::fsc0039, FtnPacketForm::type2Plus, {21, 1, 100, 7}, 0x020f},
      {Form::fsc0048, FtnPacketForm::fsc0048, {21, 1, 100, 7}, 0x020f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.form));
    FtnPacket p;
    const FtnPacketResult r = ftnReadPacket(fixture(c.form), p);
    ASSERT_TRUE(r.ok()) << r.why;
    EXPECT_EQ(p.header.form, c.read);
    EXPECT_EQ(p.header.origin, c.origin);
    EXPECT_EQ(p.header.destination, (FtnAddress{21, 1, 200, 0}));
    EXPECT_EQ(p.header.productCode, c.productCode);
    EXPECT_EQ(p.header.password, "PaSs");
    EXPECT_EQ(p.header.date.month, 12);  // the header counts months from 0
    EXPECT_EQ(p.header.date.year, 2026);
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_EQ(p.messages[0].fromName, "Some One");
    EXPECT_EQ(p.messages[0].dateTime, "24 Dec 26  13:05:09");
    EXPECT_EQ(p.messages[1].text, "AREA:WALL\r\x01MSGID: 21:1/100.7 0000abcd\rsecond\r");
    EXPECT_EQ(p.messages[1].attribute, 0x0100);
  }
}

// Tries each length from 0 to one byte short of the whole. A cut between two messages, or just
// before the closing word, must fail too: a packet without its closing word counts as truncated.
TEST(FtnPacketTest, EveryCutGivesACleanError) {
  for (const Form form : {Form::type2, Form::fsc0039, Form::fsc0048}) {
    const std::string whole = fixture(form);
    for (std::size_t n = 0; n < whole.size(); ++n) {
      SCOPED_TRACE("form " + std::to_string(static_cast<int>(form)) + ", cut at " + std::to_string(n));
      FtnPacket p;
      const FtnPacketResult r = ftnReadPacket(std::string_view(whole).substr(0, n), p);
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error, n < ftnPacketHeaderBytes ? FtnPacketError::truncatedHeader
                                                  : FtnPacketError::truncatedMessage);
      EXPECT_LE(r.offset, n);
      EXPECT_FALSE(r.why.empty());
    }
  }
}

TEST(FtnPacketTest, WrittenPacketsReadBackAndCarryTheTwoPlusFields) {
  const FtnPacket sent = samplePacket();
  const std::string bytes = ftnWritePacket(sent);
  // What a tosser needs to take a point's packet: the capability word and
  // its byte-swapped copy, the real net, the origin's point and zones.
  EXPECT_EQ(bytes.substr(40, 2), std::string("\x00\x01", 2));
  EXPECT_EQ(bytes.substr(44, 2), std::string("\x01\x00", 2));
  // The origin here is a point, yet the net field must hold the real net 1 and not 0xffff, which
  // is why the packet reads back as type2Plus.
  EXPECT_EQ(bytes.substr(20, 2), std::string("\x01\x00", 2));
  EXPECT_EQ(bytes.substr(50, 2), std::string("\x01\x00", 2));
  EXPECT_EQ(bytes.substr(34, 2), std::string("\x15\x00", 2));
  EXPECT_EQ(bytes.substr(46, 2), std::string("\x15\x00", 2));
  EXPECT_EQ(bytes.substr(26, 8), std::string("secret\0\0", 8));
  EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string(2, '\0'));
  // 58 header bytes plus the 14 bytes of the message's seven words lead to the date: 19 characters
  // and a NUL. The explicit length keeps that NUL in the comparison.
  EXPECT_EQ(bytes.substr(58 + 14, 20), std::string("25 Dec 26  11:02:54\0", 20));

  FtnPacket got;
  const FtnPacketResult r = ftnReadPacket(bytes, got);
  ASSERT_TRUE(r.ok()) << r.why;
  EXPECT_EQ(got.header.form, FtnPacketForm::type2Plus);
  EXPECT_EQ(got.header.origin, sent.header.origin);
  EXPECT_EQ(got.header.destination, sent.header.destination);
  EXPECT_EQ(got.header.password, "secret");
  EXPECT_EQ(got.header.productCode, 0x1fe);
  EXPECT_EQ(got.header.revisionMinor, 2);
  EXPECT_EQ(got.header.date.second, 54);
  ASSERT_EQ(got.messages.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(got.messages[i].text, sent.messages[i].text);
    EXPECT_EQ(got.messages[i].fromName, sent.messages[i].fromName);
    EXPECT_EQ(got.messages[i].dateTime, sent.messages[i].dateTime);
    EXPECT_EQ(got.messages[i].originNet, 1);
  }
}

// The reader refuses a field with no NUL within its size, so the writer has to cut long values
// itself for the packet to be readable. Names are cut to 35 characters, the subject to 71 and the
// date to 19, one less than each field so that the NUL fits; the password fills its 8 bytes with
// no terminator.
TEST(FtnPacketTest, TheWriterKeepsFieldsInsideTheirLimits) {
  FtnPacket p = samplePacket();
  p.header.password = "muchtoolong";
  p.messages.resize(1);
  p.messages[0].fromName = std::string(50, 'F');
  p.messages[0].toName = std::string(40, 'T');
  p.messages[0].subject = std::string(80, 'S');
  p.messages[0].dateTime = std::string(25, 'D');
  p.messages[0].text = std::string("a\0b", 3);
  FtnPacket got;
  ASSERT_TRUE(ftnReadPacket(ftnWritePacket(p), got).ok());
  EXPECT_EQ(got.header.password, "muchtool");
  EXPECT_EQ(got.messages[0].fromName, std::string(35, 'F'));
  EXPECT_EQ(got.messages[0].toName, std::string(35, 'T'));
  EXPECT_EQ(got.messages[0].subject, std::string(71, 'S'));
  EXPECT_EQ(got.messages[0].dateTime, std::string(19, 'D'));
  EXPECT_EQ(got.messages[0].text, "a.b");  // a NUL would have ended the text
}

TEST(FtnPacketTest, GarbledAndOversizedPacketsAreRefused) {
  const std::string good = fixture(Form::fsc0039);
  const std::size_t firstMessage = ftnPacketHeaderBytes;
  const std::size_t toName = firstMessage + 14 + 20;
  // Overwrites as many bytes as it is given in a copy of the good packet, so the length and the
  // later offsets stay as they were and each case spoils one place only.
  auto with = [&](std::size_t at, std::string_view bytes) {
    std::string b = good;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  struct Case {
    const char* name;
    std::string bytes;
    FtnPacketLimits limits;
    FtnPacketError error;
  };
  const FtnPacketLimits normal;
  // The limits are total bytes, number of messages and text bytes, in that order. The good packet
  // is 227 bytes with two messages, the first with a 16-byte text, so limits of 100 bytes, 1
  // message and 12 text bytes are each exceeded in turn.
  const Case cases[] = {
      {"version 3", with(18, std::string("\x03\x00", 2)), normal, FtnPacketError::badVersion},
      {"destination net -1", with(22, "\xff\xff"), normal, FtnPacketError::badAddress},
      {"message type 3", with(firstMessage, std::string("\x03\x00", 2)), normal, FtnPacketError::badMessageType},
      {"To name without its NUL", with(toName, std::string(36, 'x')), normal, FtnPacketError::fieldTooLong},
      {"date without its NUL", with(firstMessage + 14, std::string(20, '9')), normal, FtnPacketError::fieldTooLong},
      {"more messages than allowed", good, FtnPacketLimits{1 << 20, 1, 1024}, FtnPacketError::tooManyMessages},
      {"a text longer than allowed", good, FtnPacketLimits{1 << 20, 10, 12}, FtnPacketError::textTooLong},
      {"more bytes than allowed", good, FtnPacketLimits{100, 10, 1024}, FtnPacketError::tooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FtnPacket p;
    const FtnPacketResult r = ftnReadPacket(c.bytes, p, c.limits);
    EXPECT_EQ(r.error, c.error) << r.why;
    EXPECT_FALSE(r.why.empty());
  }
  // Exactly at the limits is fine; bytes after the closing word are ignored.
  FtnPacket p;
  // The second message's text, 45 bytes without its NUL, is the longest. A limit of 45 accepts it
  // and 44 refuses it, so the terminator does not count.
  const std::size_t longestText = std::string_view("AREA:WALL\r\x01MSGID: 21:1/100.7 0000abcd\rsecond\r").size();
  EXPECT_TRUE(ftnReadPacket(good, p, FtnPacketLimits{good.size(), 2, longestText}).ok());
  EXPECT_EQ(ftnReadPacket(good, p, FtnPacketLimits{good.size(), 2, longestText - 1}).error,
            FtnPacketError::textTooLong);
  EXPECT_TRUE(ftnReadPacket(good + std::string(5, '\0'), p).ok());
}

TEST(FtnPacketTest, PasswordsCompareWithoutCase) {
  EXPECT_TRUE(ftnPasswordsMatch("SeCrEt", "secret"));
  EXPECT_TRUE(ftnPasswordsMatch("", ""));
  EXPECT_TRUE(ftnPasswordsMatch("abcdefgh", "ABCDEFGHijk"));  // only 8 bytes travel
  EXPECT_FALSE(ftnPasswordsMatch("secret", "secre"));
  EXPECT_FALSE(ftnPasswordsMatch("secret", ""));
  // These two bytes differ by 0x20, just as ASCII upper and lower case do, so folding by that bit
  // alone would wrongly match them.
  EXPECT_FALSE(ftnPasswordsMatch("s\xe9", "s\xc9"));  // only ASCII letters fold
}

TEST(FtnPacketTest, MessageDates) {
  EXPECT_EQ(ftnMessageDateText({2026, 1, 5, 7, 8, 9}), "05 Jan 26  07:08:09");
  EXPECT_EQ(ftnMessageDateText({2000, 12, 31, 23, 59, 59}), "31 Dec 00  23:59:59");
  // ftnDateTimeBytes counts the closing NUL, so the text itself is one shorter.
  EXPECT_EQ(ftnMessageDateText({2026, 1, 5, 7, 8, 9}).size(), ftnDateTimeBytes - 1);
}

TEST(FtnPacketTest, OneEchomailLineInAPacketOfItsOwn) {
  FtnOutgoingEchomail mail;
  mail.from = {21, 1, 100, 1};
  mail.to = {21, 1, 100, 0};
  mail.password = "Secret";
  mail.when.year = 2026;
  mail.when.month = 3;
  mail.when.day = 29;
  mail.when.hour = 2;
  mail.when.minute = 30;
  // Minutes, not hours: -300 must come out as -0500 in the TZUTC line, while the message date
  // keeps the local 02:30 unshifted.
  mail.when.utcOffsetMinutes = -300;
  mail.fromName = "Anna Bell";
  mail.subject = "Wall";
  mail.body.area = "WALL";
  mail.body.serial = 7;
  mail.body.pid = "Door 1.0";
  mail.body.lines = {"hello"};
  mail.body.originText = "A BBS";
  FtnPacket got;
  ASSERT_TRUE(ftnReadPacket(ftnEchomailPacket(mail), got).ok());
  EXPECT_EQ(got.header.origin, mail.from);
  EXPECT_EQ(got.header.destination, mail.to);
  EXPECT_EQ(got.header.password, "Secret");
  EXPECT_EQ(got.header.productCode, ftnOwnProductCode);
  ASSERT_EQ(got.messages.size(), 1u);
  const FtnPackedMessage& m = got.messages[0];
  EXPECT_EQ(m.dateTime, "29 Mar 26  02:30:00");
  EXPECT_EQ(m.toName, "All");
  EXPECT_EQ(m.fromName, "Anna Bell");
  EXPECT_EQ(m.originNode, 100);
  EXPECT_EQ(m.destinationNet, 1);
  // The point's own address travels in the text, the offset from the date.
  EXPECT_NE(m.text.find("\x01MSGID: 21:1/100.1 00000007\r"), std::string::npos);
  EXPECT_NE(m.text.find("\x01TZUTC: -0500\r"), std::string::npos);
  EXPECT_NE(m.text.find(" * Origin: A BBS (21:1/100.1)\r"), std::string::npos);
}

TEST(FtnPacketTest, ReadsAPacketFileThroughTheSysopsLink) {
  ScratchDir dir;
  dir.write("disk/a.pkt", ftnWritePacket(samplePacket()));
  // The link replaces a directory on the way to the packet, not the packet itself; the reader must
  // follow it.
  std::filesystem::create_directory_symlink(dir.path() / "disk", dir.path() / "spool");
  FtnPacket p;
  const FtnPacketResult r = ftnReadPacketFile((dir.path() / "spool/a.pkt").string(), p);
  ASSERT_TRUE(r.ok()) << r.why;
  EXPECT_EQ(p.messages.size(), 2u);
  EXPECT_EQ(ftnReadPacketFile((dir.path() / "none.pkt").string(), p).error, FtnPacketError::unreadable);
  ::mkfifo((dir.path() / "fifo.pkt").c_str(), 0600);
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
  // reader must therefore report it as unreadable without waiting, or the test would hang.
  EXPECT_EQ(ftnReadPacketFile((dir.path() / "fifo.pkt").string(), p).error, FtnPacketError::unreadable);
}
