// The shared wall in one door directory: what a save queues and sends, and
// what the import takes from the outbound, with the echo library's own
// packets standing in for the tosser's.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "echo/ftn_body.h"
#include "echo/ftn_outbound.h"
#include "echo/ftn_packet.h"
#include "platform/files/dos_file.h"
#include "platform/setup/sysop_report.h"
#include "support/door_fixture.h"
#include "wall/color_writer.h"
#include "wall/echo_send.h"
#include "wall/echo_toss.h"
#include "wall/echo_wall.h"
#include "wall/wall_file.h"
#include "wall/wall_origins.h"

namespace fs = std::filesystem;

namespace {
// Zone, net, node and point: the door is 21:1/100.1, a point of the boss system 21:1/100, and the
// other door is 21:2/300.1.
const FtnAddress doorPoint{21, 1, 100, 1};
const FtnAddress boss{21, 1, 100, 0};
const FtnAddress remote{21, 2, 300, 1};

// Gives the lines ended by CR LF without their endings. Text after the last CR LF is dropped, so
// the size counts finished lines: "a\r\n\r\nb" gives "a" and "".
std::vector<std::string> dosSplit(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Full paths of the names with this ending, in no fixed order; a directory that does not exist
// gives an empty list instead of an exception.
std::vector<std::string> filesIn(const fs::path& dir, const std::string& ending) {
  std::vector<std::string> names;
  if (!fs::exists(dir)) return names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
      names.push_back(e.path().string());
    }
  }
  return names;
}

// A message another system's door sent through its tosser.
struct Sent {
  std::string from = "Ann Other";
  std::string text = "hello from afar";
  std::string color = "4";  // "" for no WALLCOLOR
  // The import knows a message by its origin and serial together, so messages of one origin that
  // should all arrive need different serials, while two origins may both use 1.
  uint32_t serial = 1;
  FtnAddress origin = remote;
  std::string area = "SCRAWL_WALL";
};

FtnPackedMessage messageOf(const Sent& s) {
  FtnEchoBody body;
  body.area = s.area;
  body.origin = s.origin;
  body.serial = s.serial;
  body.pid = "Other 1.0";
  // With no colour the kludge is left out altogether, not written with an empty value.
  if (!s.color.empty()) body.extraKludges = {"WALLCOLOR: " + s.color};
  // The empty line ahead of the text makes the import look for the first line with something in
  // it.
  body.lines = {"", s.text};
  body.originText = "The Other Den";
  FtnPackedMessage m;
  // The packed header names the boss at both ends because its tosser forwards the message; the
  // writer's own address is found only in the body.
  m.originNet = boss.net;
  m.originNode = boss.node;
  m.destinationNet = boss.net;
  m.destinationNode = boss.node;
  m.dateTime = "25 Dec 26  11:02:54";
  m.toName = "All";
  m.fromName = s.from;
  m.subject = "Wall";
  // SEEN-BY and PATH go behind the composed body, where a tosser adds them on the way, so the
  // import must not take them for wall text.
  m.text = ftnComposeEchoBody(body) + "SEEN-BY: 1/100 2/300\r\x01PATH: 2/300\r";
  return m;
}

// The default password differs from the fixture's WALLPW in case only, so each packet made with it
// depends on a comparison that ignores case.
std::string packetOf(const std::vector<Sent>& messages, FtnAddress to = doorPoint, std::string password = "WallPw") {
  FtnPacket p;
  p.header.origin = boss;
  p.header.destination = to;
  p.header.password = password;
  for (const Sent& s : messages) p.messages.push_back(messageOf(s));
  return ftnWritePacket(p);
}

class EchoExchangeTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    std::string empty;
    // Thirteen empty lines, an empty wall: new lines enter at the bottom, so the newest is at
    // index 12.
    for (int i = 0; i < 13; ++i) empty += "\r\n";
    dir.write("scrawlmk.dat", empty);
    dir.write("scrawlmk.log", "");
    fs::create_directories(dir.path() / "in");
    fs::create_directories(pointDir());
    settings.on = true;
    settings.area = "SCRAWL_WALL";
    settings.address = doorPoint;
    settings.uplink = boss;
    settings.password = "WALLPW";
    // The two directories are named from the uplink's side: the door writes its packets to the
    // inbound and takes the ones meant for it from the outbound.
    settings.inbound = (dir.path() / "in").string();
    settings.outbound = (dir.path() / "out").string();
    settings.origin = "The Lamplight Den";
    // High enough that only the flood test, which sets its own limit, reaches it.
    settings.limit = 20;
    platformSetErrorLog((dir.path() / "errors.log").string());
    // Some tests expect a report exactly once, so what an earlier test in this process has already
    // reported must be forgotten first.
    echoResetSendReports();
    echoResetImportReports();
  }
  void TearDown() override {
    platformSetErrorLog({});
    DoorTest::TearDown();
  }

  // The directory's name is the boss's net and node, four hex digits each: net 1 is 0001 and node
  // 100 is 0064. The flow file in it is named by the point, 00000001.
  fs::path pointDir() const { return dir.path() / "out" / "00010064.pnt"; }
  std::vector<std::string> wall() const { return dosSplit(dir.read("scrawlmk.dat")); }
  std::vector<std::string> log() const { return dosSplit(dir.read("scrawlmk.log")); }
  // The reports that hold the text, as the error log has them.
  int reportsWith(const std::string& text) const {
    const std::string all = dir.read("errors.log");
    int n = 0;
    std::size_t at = 0;
    while (at < all.size()) {
      std::size_t end = all.find('\n', at);
      if (end == std::string::npos) end = all.size();
      // A line adds one however often it holds the text, so the result is the number of reports
      // and not of matches.
      n += all.substr(at, end - at).find(text) != std::string::npos;
      at = end + 1;
    }
    return n;
  }

  void save(const std::string& text, char color = '5') {
    // The time is fixed, which shows that the MSGID serial does not come from it: the sending test
    // expects a serial close to the current clock.
    QueuedLine line;
    line.savedAt = 1798200000;
    line.colorChar = color;
    line.fromName = "JOHN SMITH";
    line.text = text;
    // The queue step is handed to the save instead of being run after it, so that the queued line
    // and the wall line stand or fall together.
    saveWallLine("JOHN", "SMITH", color, text, text, nullptr, echoQueueStep(settings, line));
  }
  // Leaves a packet for the door as the tosser does: in its packet
  // directory, named by a hold flow file of the point.
  std::string leave(const std::string& bytes, const std::string& name = "2e504400.pkt") {
    const fs::path packet = dir.path() / "packets" / name;
    // The scratch directory's write takes a name relative to itself and makes the packets
    // directory on the way.
    dir.write(fs::relative(packet, dir.path()).string(), bytes);
    const fs::path flow = pointDir() / "00000001.hlo";
    // Appending lets several calls name their packets in one flow file, in the order of the calls.
    // The ^ asks for the packet to be deleted once it has been taken.
    std::ofstream(flow, std::ios::app | std::ios::binary) << "^" << packet.string() << "\r\n";
    return packet.string();
  }
  // One visit to the outbound. The counts in the result are those of this call alone, while the
  // wall, the log and the list of known messages go on from visit to visit.
  EchoImportResult import(const EchoImportLimits& limits = {}) {
    return echoImport(settings, limits, EchoWallTarget{"The Lamplight Den", exports});
  }

  EchoSettings settings;
  // Empty unless a test fills it before import().
  std::vector<ExportLine> exports;
};
}  // namespace

TEST_F(EchoExchangeTest, ASavedLineIsQueuedWithItsSaveAndSentAsOneWholePacket) {
  save("Hello `9there");
  ASSERT_EQ(dosSplit(dir.read(echoQueueName)).size(), 1u);
  EXPECT_TRUE(filesIn(dir.path() / "in", ".pkt").empty());  // the save alone sends nothing

  const EchoSendResult sent = echoSendQueue(settings, false);
  EXPECT_EQ(sent.sent, 1);
  EXPECT_EQ(sent.left, 0);
  EXPECT_TRUE(dosSplit(dir.read(echoQueueName)).empty());
  const std::vector<std::string> packets = filesIn(dir.path() / "in", ".pkt");
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_TRUE(filesIn(dir.path() / "in", ".tmp").empty());

  FtnPacket p;
  ASSERT_TRUE(ftnReadPacketFile(packets[0], p).ok());
  EXPECT_EQ(p.header.origin, doorPoint);
  EXPECT_EQ(p.header.destination, boss);
  EXPECT_EQ(p.header.password, "WALLPW");
  ASSERT_EQ(p.messages.size(), 1u);
  const FtnPackedMessage& m = p.messages[0];
  EXPECT_EQ(m.fromName, "JOHN SMITH");
  EXPECT_EQ(m.toName, "All");
  EXPECT_EQ(m.subject, "Wall");
  const FtnParsedBody body = ftnParseBody(m.text);
  EXPECT_EQ(body.area, "SCRAWL_WALL");
  // An assertion that stops the test, since the address and serial below mean nothing if the MSGID
  // did not parse.
  ASSERT_TRUE(body.msgidAddressValid);
  EXPECT_EQ(body.msgidAddress, doorPoint);
  EXPECT_NEAR(static_cast<double>(body.msgidSerial), static_cast<double>(std::time(nullptr)), 5);  // the clock
  EXPECT_EQ(body.chrs, "CP437 2");
  EXPECT_EQ(ftnKludgeValue(body, "PID").value_or(""), "Scrawlmark 1.0");
  EXPECT_EQ(ftnKludgeValue(body, "WALLCOLOR").value_or(""), "5");
  bool found = false;
  EXPECT_EQ(ftnFirstTextLine(body, found), "Hello `9there");
  EXPECT_EQ(body.originText, "The Lamplight Den");

  // The next save's MSGID is a new one, even within the same second.
  save("again");
  echoSendQueue(settings, false);
  // Nobody empties the inbound here, so the first packet is still there beside the second. The
  // files come in no fixed order, so the serials are only compared for being different.
  uint32_t serials[2] = {};
  int n = 0;
  for (const std::string& path : filesIn(dir.path() / "in", ".pkt")) {
    FtnPacket q;
    ASSERT_TRUE(ftnReadPacketFile(path, q).ok());
    serials[n++] = ftnParseBody(q.messages.at(0).text).msgidSerial;
  }
  ASSERT_EQ(n, 2);
  EXPECT_NE(serials[0], serials[1]);
}

TEST_F(EchoExchangeTest, AnInboundThatCannotBeWrittenKeepsTheLinesQueuedAndIsReportedOnce) {
  // A plain file under the directory's name makes writing fail for root as well, which taking away
  // permissions would not.
  fs::remove(dir.path() / "in");
  dir.write("in", "a file where the inbound should be");
  save("first");
  EchoSendResult r = echoSendQueue(settings, true);
  EXPECT_EQ(r.sent, 0);
  EXPECT_EQ(r.left, 1);
  EXPECT_FALSE(r.problem.empty());
  save("second");
  r = echoSendQueue(settings, true);
  // The second line joins the first in the queue, and two failed attempts still make one report.
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(reportsWith("stay queued"), 1);

  fs::remove(dir.path() / "in");
  fs::create_directories(dir.path() / "in");
  r = echoSendQueue(settings, true);
  EXPECT_EQ(r.sent, 2);
  // Each queued line travels in a packet of its own.
  EXPECT_EQ(filesIn(dir.path() / "in", ".pkt").size(), 2u);
  EXPECT_TRUE(dosSplit(dir.read(echoQueueName)).empty());
}

TEST_F(EchoExchangeTest, ASaveThatFailsTakesItsQueuedLineBack) {
  // In the threadsafe style the child runs this test from its beginning, so this save is made
  // there too, before the fault is set; its renames do not count towards the second one.
  save("kept");
  const std::string queue = dir.read(echoQueueName);
  const std::string logBefore = dir.read("scrawlmk.log");
  // The renames of a save: the serial file's, then the wall's.
  EXPECT_EXIT(
      {
        platformInjectFileFault(DosFileOp::rename, 2, dosAccessDenied);
        save("lost with its save");
      },
      ::testing::ExitedWithCode(dosAccessDenied), "scrawlmk.dat");
  EXPECT_EQ(dir.read(echoQueueName), queue);
  EXPECT_EQ(dir.read("scrawlmk.log"), logBefore);
}

TEST_F(EchoExchangeTest, LinesFromElsewhereComeOntoTheWallInOrderWithTheirOrigins) {
  exports = {ExportLine{"JSON", (dir.path() / "wall.json").string()},
             ExportLine{"HTML", (dir.path() / "wall.html").string()}};
  Sent first{.from = "Ann Other", .text = "hello from afar", .color = "4", .serial = 1};
  Sent second{.from = "bob", .text = "no colour\x1b[2J here", .color = "", .serial = 2};
  // This one and the next are read but not shown: one belongs to another area, the other carries
  // the door's own address and is already on the wall.
  Sent otherArea{.text = "not ours", .serial = 3, .area = "OTHER_ECHO"};
  Sent ownLine{.text = "our own, back", .serial = 4, .origin = doorPoint};
  const std::string packet = leave(packetOf({first, second, otherArea, ownLine}));
  // A bundle in the same flow file is the mailer's, not the door's.
  std::ofstream(pointDir() / "00000001.hlo", std::ios::app | std::ios::binary) << "#/var/spool/ftn/x.mo0\r\n";

  const EchoImportResult r = import();
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.shown, 2);
  const std::vector<std::string> w = wall();
  ASSERT_EQ(w.size(), 13u);
  // Two lines came in, so the first has moved up to index 11 and the second stands at 12.
  EXPECT_EQ(w[11], wallLineFor("ANN", "OTHER", '4', "hello from afar"));
  // No WALLCOLOR: a colour drawn as for a local save; otherwise the line a
  // local BOB with no last name would save.
  const std::string bob = wallLineFor("BOB", "", '1', "no colour. here");
  // The index of the colour character itself. Bob's colour is drawn anew, so the lines are
  // compared before and after this one character, and the character only has to be a valid code.
  const std::size_t code = bob.rfind("`1") + 1;
  ASSERT_EQ(w[12].size(), bob.size());
  EXPECT_EQ(w[12].substr(0, code), bob.substr(0, code));
  EXPECT_GE(colorCodeNumber(w[12][code]), 1);
  EXPECT_EQ(w[12].substr(code + 1), bob.substr(code + 1));
  const std::vector<std::string> l = log();
  // Three log lines for each message shown, so the second message's text is at index 4.
  ASSERT_EQ(l.size(), 6u);
  // The name is filled up to 26 columns, here 9 letters and 17 blanks, and the origin follows.
  EXPECT_EQ(l[0], "ANN OTHER" + std::string(17, ' ') + "21:2/300.1 The Other Den");
  EXPECT_EQ(l[1], "hello from afar");
  EXPECT_EQ(l[4], "no colour. here");
  EXPECT_FALSE(fs::exists(packet));
  // Only the handled packet's line is taken out; the bundle's line stays byte for byte, and so the
  // flow file stays too.
  EXPECT_EQ(dir.read("out/00010064.pnt/00000001.hlo"), "#/var/spool/ftn/x.mo0\r\n");
  // The import's own busy flag must be gone, or the tosser would keep away from this point.
  EXPECT_FALSE(fs::exists(pointDir() / "00000001.bsy"));
  // The exports say where the lines came from; the BBS's own say nothing.
  const std::string json = dir.read("wall.json");
  EXPECT_NE(json.find("\"origin\": \"21:2/300.1 The Other Den\""), std::string::npos) << json;
  std::size_t origins = 0;
  for (std::size_t at = json.find("\"origin\""); at != std::string::npos; at = json.find("\"origin\"", at + 1)) ++origins;
  EXPECT_EQ(origins, 2u);
  EXPECT_NE(dir.read("wall.html").find("<div class=\"from\">from 21:2/300.1 The Other Den</div>"), std::string::npos);
}

TEST_F(EchoExchangeTest, APacketTossedAgainBringsNoSecondLine) {
  const std::string bytes = packetOf({Sent{.serial = 7}, Sent{.text = "two", .serial = 8}});
  leave(bytes);
  EXPECT_EQ(import().shown, 2);
  // The same bytes under a new packet name: duplicates are known by their messages and not by the
  // file.
  leave(bytes, "2e504401.pkt");
  const EchoImportResult again = import();
  EXPECT_EQ(again.shown, 0);
  EXPECT_EQ(again.duplicates, 2);
  EXPECT_EQ(log().size(), 6u);
  // A packet with nothing but duplicates counts as handled and is deleted like any other.
  EXPECT_TRUE(filesIn(dir.path() / "packets", ".pkt").empty());
}

TEST_F(EchoExchangeTest, WrongPacketsAreSetAsideAndReported) {
  struct Case { std::string name; std::string bytes; std::string reported; };
  // Cut by 20 bytes below, it loses the end of its only message, though its header is still whole
  // and right.
  const std::string good = packetOf({Sent{}});
  const Case cases[] = {
      {"00000001.pkt", packetOf({Sent{}}, doorPoint, "nope"), "wrong password"},
      {"00000002.pkt", good.substr(0, good.size() - 20), "not a whole packet"},
      {"00000003.pkt", packetOf({Sent{}}, FtnAddress{21, 1, 100, 2}), "addressed to 21:1/100.2"},
      {"00000004.pkt", "short", "not a whole packet"},
  };
  // All four are named in one flow file, so a bad packet must not keep the next from being looked
  // at.
  for (const Case& c : cases) leave(c.bytes, c.name);
  const EchoImportResult r = import();
  EXPECT_EQ(r.badPackets, 4);
  EXPECT_EQ(r.shown, 0);
  for (const Case& c : cases) {
    const std::string bad = "packets/" + c.name.substr(0, 8) + ".bad";
    EXPECT_TRUE(dir.exists(bad)) << c.name;
    EXPECT_EQ(dir.read(bad), c.bytes) << c.name;
    EXPECT_EQ(reportsWith(c.name.substr(0, 8) + ".pkt"), 1) << c.name;
    // Two of the cases are reported with the same words, hence 2 for that text and 1 for the
    // others.
    EXPECT_EQ(reportsWith(c.reported), c.reported == "not a whole packet" ? 2 : 1) << c.name;
  }
  EXPECT_TRUE(log().empty());
  EXPECT_FALSE(fs::exists(pointDir() / "00000001.hlo"));  // every line of it handled
}

// A name that is a link is not a packet under its own name: were it read
// through the link, a bad "packet" would set aside (rename) whatever file the
// link points to, anywhere the door's user may write.
TEST_F(EchoExchangeTest, APacketNameThatIsALinkIsLeftAloneWithWhatItPointsTo) {
  dir.write("notes.txt", "the sysop's notes");
  dir.write("wall.txt", "another file");
  fs::create_directories(dir.path() / "packets");
  fs::create_symlink(dir.path() / "notes.txt", dir.path() / "packets" / "2e504402.pkt");
  // Written by hand, because leave() would write its bytes through the link into notes.txt.
  std::ofstream(pointDir() / "00000001.hlo", std::ios::binary) << "^" << (dir.path() / "packets" / "2e504402.pkt").string()
                                                              << "\r\n";
  // A .hut file is itself a packet waiting in the point's directory, so this link is found without
  // a line in a flow file.
  fs::create_symlink(dir.path() / "wall.txt", pointDir() / "00000001.hut");
  const EchoImportResult r = import();
  EXPECT_EQ(r.badPackets, 0);
  EXPECT_EQ(dir.read("notes.txt"), "the sysop's notes");
  EXPECT_EQ(dir.read("wall.txt"), "another file");
  // A bad packet is renamed where it lies, so both the links' directories and that of their
  // targets are searched.
  for (const fs::path& d : {dir.path(), dir.path() / "packets", pointDir()}) EXPECT_TRUE(filesIn(d, ".bad").empty());
  EXPECT_TRUE(fs::is_symlink(dir.path() / "packets" / "2e504402.pkt"));
  EXPECT_TRUE(fs::is_symlink(pointDir() / "00000001.hut"));
  EXPECT_EQ(reportsWith("2e504402.pkt"), 1);
  EXPECT_EQ(reportsWith("00000001.hut"), 1);
  EXPECT_TRUE(log().empty());
}

TEST_F(EchoExchangeTest, APacketPasswordIsComparedWithoutRegardToCase) {
  leave(packetOf({Sent{}}, doorPoint, "wallpw"));
  EXPECT_EQ(import().shown, 1);
}

TEST_F(EchoExchangeTest, AFloodFromOneSystemStopsAtTheDaysLimitAndIsLoggedAll) {
  settings.limit = 3;
  std::vector<Sent> flood;
  for (uint32_t i = 1; i <= 6; ++i) flood.push_back(Sent{.text = "flood " + std::to_string(i), .serial = i});
  // Serial 1 again, but from another system: it is no duplicate, and it has a daily count of its
  // own.
  flood.push_back(Sent{.text = "someone else", .serial = 1, .origin = FtnAddress{21, 3, 5, 0}});
  leave(packetOf(flood));
  const EchoImportResult r = import();
  // Three from the flood and one from the other system; flood 4 to 6 go to the log only.
  EXPECT_EQ(r.shown, 4);
  EXPECT_EQ(r.logged, 3);
  const std::vector<std::string> w = wall();
  EXPECT_NE(w[9].find("flood 1"), std::string::npos);
  EXPECT_NE(w[11].find("flood 3"), std::string::npos);
  EXPECT_NE(w[12].find("someone else"), std::string::npos);
  // Seven messages of three lines each: those over the limit are logged as fully as those shown.
  EXPECT_EQ(log().size(), 21u);
  EXPECT_EQ(reportsWith("ECHOLIMIT 3"), 1);
  // Still the same day: the count goes on from the file.
  leave(packetOf({Sent{.text = "flood 7", .serial = 7}}), "2e504401.pkt");
  // The day's three are used up already, so the new line is only logged, and the limit is not
  // reported a second time.
  EXPECT_EQ(import().logged, 1);
  EXPECT_EQ(reportsWith("ECHOLIMIT 3"), 1);
}

TEST_F(EchoExchangeTest, AVisitTakesItsShareAndTheRestComesNextTime) {
  std::vector<Sent> many;
  for (uint32_t i = 1; i <= 5; ++i) many.push_back(Sent{.text = "line " + std::to_string(i), .serial = i});
  const std::string packet = leave(packetOf(many));
  EchoImportResult r = import(EchoImportLimits{.maxMessages = 2, .waitForLocks = false});
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(r.shown, 2);
  EXPECT_TRUE(fs::exists(packet));  // not all of it is saved yet
  r = import();
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.shown, 3);
  EXPECT_EQ(r.duplicates, 2);
  const std::vector<std::string> w = wall();
  // Five lines fill the bottom of the wall, indexes 8 to 12, the oldest highest.
  for (int i = 1; i <= 5; ++i) EXPECT_NE(w[7 + i].find("line " + std::to_string(i)), std::string::npos) << i;
  EXPECT_FALSE(fs::exists(packet));
}

TEST_F(EchoExchangeTest, AVisitDoesNotWaitForALockAnotherNodeHolds) {
  const std::string packet = leave(packetOf({Sent{}}));
  DosFile other;
  // A second handle on the log plays the other node; the lock it holds keeps the import from
  // saving.
  ASSERT_EQ(other.openAppend("scrawlmk.log"), dosOk);
  ASSERT_EQ(other.tryLockExclusive(), dosOk);
  const EchoImportResult r = import(EchoImportLimits{.waitForLocks = false});
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(r.shown, 0);
  EXPECT_TRUE(fs::exists(packet));
  // Giving up must still take the busy flag away, or the next visit would find the point busy.
  EXPECT_FALSE(fs::exists(pointDir() / "00000001.bsy"));
  // Closing the handle gives up the lock, and the packet left in place is imported by the next
  // visit.
  other.close();
  EXPECT_EQ(import().shown, 1);
}

TEST_F(EchoExchangeTest, TheTossersBusyFlagMeansTryAgainLater) {
  leave(packetOf({Sent{}}));
  // The tosser, alive: process 1 always is.
  dir.write("out/00010064.pnt/00000001.bsy", "1");
  EXPECT_TRUE(import().busy);
  EXPECT_EQ(wall()[12], "");
  // The settings as plain text for echoToss, which must find the same point directory from the
  // address alone, as no uplink is named here.
  EchoKeys keys{.area = "SCRAWL_WALL", .address = "21:1/100.1", .password = "WALLPW",
                .inbound = settings.inbound, .outbound = settings.outbound};
  std::string out;
  EXPECT_EQ(echoToss(keys, "BBS", {}, out), echoExitBusy) << out;
  // With the flag gone the same call succeeds: being busy neither used up the packet nor set it
  // aside.
  fs::remove(pointDir() / "00000001.bsy");
  EXPECT_EQ(echoToss(keys, "BBS", {}, out), 0) << out;
  EXPECT_NE(wall()[12].find("hello from afar"), std::string::npos);
}

TEST(WallOriginsTest, EachLineOnTheWallHasItsNewestOriginAndNothingElseIsKept) {
  std::vector<std::string> wall(13);
  wall[3] = "`%A B. :        `4same text";
  wall[12] = "`%C D. :        `5other";
  const std::vector<WallOrigin> entries = {{"`%A B. :        `4same text", "21:2/1 first"},
                                           {"`%gone", "21:2/2 scrolled off"},
                                           {"`%A B. :        `4same text", "21:2/3 newer"},
                                           {"", "21:2/4 empty"}};
  // Entries are matched to wall lines by their whole text, and a later entry replaces an earlier
  // one, so index 3 gets "newer" and not "first".
  const std::vector<std::string> origins = wallLineOrigins(wall, entries);
  ASSERT_EQ(origins.size(), 13u);
  EXPECT_EQ(origins[3], "21:2/3 newer");
  EXPECT_EQ(origins[12], "");  // the BBS's own
  EXPECT_EQ(origins[0], "");   // an empty line has no origin
  const std::vector<WallOrigin> kept = wallOriginsKept(wall, entries);
  // One of four is kept: the older twin, the line scrolled off the wall and the entry for an empty
  // line all go.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].origin, "21:2/3 newer");
  // Writing entries as text lines and reading them back loses none, not even the one whose wall
  // line is empty.
  EXPECT_EQ(wallOriginsFromLines(wallOriginLines(entries)).size(), entries.size());
}
