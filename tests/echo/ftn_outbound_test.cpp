/*
 * Checks the handling of a point's outbound: naming its files, finding what waits, reading flow
 * files and finishing what they list. The usual path is to list the point directory, read a flow
 * file into lines, resolve a line's path to a host file, finish that file as the line's prefix
 * says, and then remove the line. Lines are removed by their raw text from the file as it stands
 * at that moment, because a tosser may have added to it since it was read. The last but one of
 * these steps must come before the removal, or a file would lose the line that names it while
 * still waiting.
 */
#include "echo/ftn_outbound.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files/dos_file.h"
#include "support/scratch_dir.h"

namespace {
// Net 1 and node 110 (6e hex) give the directory 0001006e.pnt, and point 10 (0a hex) gives the
// file name 0000000a.
const FtnAddress point{21, 1, 110, 10};

// Picks lines by their index from 0. The copies keep their raw text, which removal needs, and at()
// throws on an index the file does not have.
std::vector<BsoFlowLine> only(const std::vector<BsoFlowLine>& lines, std::initializer_list<std::size_t> which) {
  std::vector<BsoFlowLine> out;
  for (const std::size_t i : which) out.push_back(lines.at(i));
  return out;
}
}  // namespace

TEST(FtnOutboundTest, NamesOfAPointsFiles) {
  // The zone is not part of the name. A slash at the end of the outbound path, as in the next
  // case, is not doubled.
  EXPECT_EQ(bsoPointDirectory("/var/out", point), "/var/out/0001006e.pnt");
  EXPECT_EQ(bsoPointDirectory("/var/out/", {21, 0x1234, 0xabcd, 1}), "/var/out/1234abcd.pnt");
  EXPECT_EQ(bsoFlowFileName(point, BsoFlavour::hold), "0000000a.hlo");
  EXPECT_EQ(bsoFlowFileName(point, BsoFlavour::normal), "0000000a.flo");
  EXPECT_EQ(bsoFlowFileName(point, BsoFlavour::immediate), "0000000a.ilo");
  // Normal flavour is the irregular one: f in a flow file's extension but o in a packet's. The
  // other flavours keep their letter in both.
  EXPECT_EQ(bsoPacketFileName(point, BsoFlavour::normal), "0000000a.out");
  EXPECT_EQ(bsoPacketFileName(point, BsoFlavour::crash), "0000000a.cut");
  EXPECT_EQ(bsoPacketFileName({21, 1, 1, 0x7fff}, BsoFlavour::hold), "00007fff.hut");
  EXPECT_EQ(bsoBusyFlagName(point), "0000000a.bsy");
}

TEST(FtnOutboundTest, ListsWhatWaitsForThePointMostUrgentFirst) {
  ScratchDir dir;
  // Beside the point's own mail lie another point's flow file (0b), a .try and a .su0, none of
  // which may be listed. The .bsy only sets the flag.
  for (const char* name : {"0000000a.hlo", "0000000A.CLO", "0000000a.hut", "0000000a.out", "0000000b.hlo",
                           "0000000a.bsy", "0000000a.try", "0000000a.su0"}) {
    dir.write(std::string("o/0001006e.pnt/") + name, "");
  }
  const std::string pnt = bsoPointDirectory((dir.path() / "o").string(), point);
  BsoWaiting w;
  std::string why;
  ASSERT_EQ(bsoListWaiting(pnt, point, w, why), dosOk) << why;
  // Crash comes before hold, and below, normal before hold. Names match in either case but are
  // returned as spelled on disk, since the path must open there.
  EXPECT_EQ(w.flowFiles, (std::vector<std::string>{pnt + "/0000000A.CLO", pnt + "/0000000a.hlo"}));
  EXPECT_EQ(w.packets, (std::vector<std::string>{pnt + "/0000000a.out", pnt + "/0000000a.hut"}));
  EXPECT_TRUE(w.busyFlagSeen);

  // The same w is passed again, so the call has to clear the earlier findings for empty() to hold.
  ASSERT_EQ(bsoListWaiting((dir.path() / "o/00010001.pnt").string(), point, w, why), dosOk);
  EXPECT_TRUE(w.empty()) << "a point directory not made yet holds nothing";
}

TEST(FtnOutboundTest, FlowLinesAndTheirPrefixes) {
  const std::string file =
      "^/out/a.pkt\r\n"
      "-/out/b.pkt\n"
      "#/out/c.pkt\n"
      "~/out/d.pkt\n"
      "!a comment\n"
      "\n"
      "  \r\n"
      "/files/attach.zip\n"
      "@/files/keep.txt\n"
      "^ /out/spaced name.pkt \n"
      "relative.pkt";
  // Both ^ and - ask for deletion, and @ is stripped and means no action. Blanks around a path are
  // trimmed but those inside stay, so "^ /out/spaced name.pkt " yields "/out/spaced name.pkt". The
  // last line counts even without a line end.
  const std::vector<BsoFlowLine> lines = bsoParseFlowFile(file);
  struct Want {
    BsoPrefix prefix;
    const char* path;
  };
  const Want want[] = {
      {BsoPrefix::deleteAfter, "/out/a.pkt"},  {BsoPrefix::deleteAfter, "/out/b.pkt"},
      {BsoPrefix::truncateAfter, "/out/c.pkt"}, {BsoPrefix::handled, "/out/d.pkt"},
      {BsoPrefix::comment, "a comment"},       {BsoPrefix::blank, ""},
      {BsoPrefix::blank, ""},                  {BsoPrefix::none, "/files/attach.zip"},
      {BsoPrefix::none, "/files/keep.txt"},    {BsoPrefix::deleteAfter, "/out/spaced name.pkt"},
      {BsoPrefix::none, "relative.pkt"},
  };
  // Stops the test on a mismatch, because the loop indexes want by the position in lines.
  ASSERT_EQ(lines.size(), std::size(want));
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].prefix, want[i].prefix);
    EXPECT_EQ(lines[i].path, want[i].path);
    joined += lines[i].raw;
  }
  // Removal relies on this: it can only leave the other bytes untouched if raw holds prefixes,
  // blanks and line ends as they were.
  EXPECT_EQ(joined, file) << "the raw lines are the file, byte for byte";
}

TEST(FtnOutboundTest, RemovingHandledLinesKeepsEveryOtherByte) {
  const std::string file =
      "^/pkt/1.pkt\r\n"
      "/files/bundle.su0\n"
      "^/pkt/2.pkt\n"
      "!kept comment\r\n"
      "^/pkt/1.pkt\n"  // the same file named twice: one removal takes one line
      "#/files/attach.txt";
  const std::vector<BsoFlowLine> lines = bsoParseFlowFile(file);
  EXPECT_EQ(bsoFlowFileWithout(file, only(lines, {0, 2})),
            "/files/bundle.su0\n"
            "!kept comment\r\n"
            "^/pkt/1.pkt\n"
            "#/files/attach.txt");
  EXPECT_EQ(bsoFlowFileWithout(file, {}), file);
  // A last line that gained its line end since it was read is still itself.
  EXPECT_EQ(bsoFlowFileWithout(file + "\n", only(lines, {5})), file.substr(0, file.size() - 18));
}

TEST(FtnOutboundTest, RewritingAFlowFileOnDisk) {
  ScratchDir dir;
  const std::string flow = (dir.path() / "0000000a.hlo").string();
  dir.write("0000000a.hlo", "^/p/1.pkt\n/files/attach.zip\n^/p/2.pkt\n");
  ::chmod(flow.c_str(), 0664);
  std::vector<BsoFlowLine> lines;
  std::string why;
  ASSERT_EQ(bsoReadFlowFile(flow, lines, why), dosOk) << why;
  ASSERT_EQ(lines.size(), 3u);
  // The tosser adds a line after the door read the file: it stays.
  dir.write("0000000a.hlo", "^/p/1.pkt\n/files/attach.zip\n^/p/2.pkt\n^/p/3.pkt\n");
  // These lines come from the first read, yet the third packet's line survives, so the file must
  // be read afresh here and not rewritten from the old lines.
  ASSERT_EQ(bsoRemoveFlowLines(flow, only(lines, {0, 2}), why), dosOk) << why;
  EXPECT_EQ(dir.read("0000000a.hlo"), "/files/attach.zip\n^/p/3.pkt\n");
  struct stat st {};
  ASSERT_EQ(::stat(flow.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u) << "the tosser must still be able to add to it";

  // Only handled lines and comments left: the flow file goes.
  dir.write("0000000a.hlo", "~/p/0.pkt\n!note\n^/p/4.pkt\n");
  ASSERT_EQ(bsoReadFlowFile(flow, lines, why), dosOk);
  // What would remain is a handled line and a comment, which give nothing more to send, so the
  // file is deleted instead of rewritten.
  ASSERT_EQ(bsoRemoveFlowLines(flow, only(lines, {2}), why), dosOk) << why;
  EXPECT_FALSE(dir.exists("0000000a.hlo"));
  EXPECT_EQ(bsoRemoveFlowLines(flow, only(lines, {2}), why), dosOk) << "a flow file already gone is fine";
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename());
  // This also catches a temporary file left by the rewriting. front() is evaluated only when the
  // check fails, and then the list is not empty.
  EXPECT_TRUE(left.empty()) << left.front();

  // One byte over the limit is enough to be refused.
  dir.write("big.hlo", std::string(bsoLargestFlowFile + 1, 'x'));
  EXPECT_NE(bsoReadFlowFile((dir.path() / "big.hlo").string(), lines, why), dosOk);
  EXPECT_NE(why.find("larger than"), std::string::npos) << why;
}

TEST(FtnOutboundTest, WhatAFlowLineSaysToDoWithItsFile) {
  ScratchDir dir;
  // The flow file lies two directories down, so "../../pkt/b.pkt" leads from its directory to
  // pkt/b.pkt. Relative paths start there and not at the working directory.
  const std::string flow = (dir.path() / "out/0001006e.pnt/0000000a.hlo").string();
  dir.write("out/0001006e.pnt/0000000a.hlo", "");
  dir.write("pkt/a.pkt", "a");
  dir.write("pkt/b.pkt", "bb");
  dir.write("pkt/c.pkt", "ccc");
  std::string host, why;
  ASSERT_EQ(bsoResolveFlowPath(flow, (dir.path() / "pkt/a.pkt").string(), host, why), dosOk) << why;
  EXPECT_EQ(host, (dir.path() / "pkt/a.pkt").string());
  ASSERT_EQ(bsoResolveFlowPath(flow, "../../pkt/b.pkt", host, why), dosOk) << why;
  // Comparing paths does not resolve "..", so the returned path must already be free of it.
  EXPECT_EQ(std::filesystem::path(host), dir.path() / "pkt/b.pkt");
  EXPECT_EQ(bsoResolveFlowPath(flow, "../../pkt/none.pkt", host, why), dosFileNotFound);
  EXPECT_NE(bsoResolveFlowPath(flow, "", host, why), dosOk);
  // The file itself must not be a link, even one the door's user made.
  std::filesystem::create_symlink(dir.path() / "pkt/a.pkt", dir.path() / "pkt/l.pkt");
  EXPECT_EQ(bsoResolveFlowPath(flow, "../../pkt/l.pkt", host, why), dosAccessDenied);
  EXPECT_NE(why.find("l.pkt"), std::string::npos) << why;

  // Only the prefixes matter here: the file to finish is the second argument, not the path in the
  // line. So a is deleted, b is emptied and c is left alone.
  const std::vector<BsoFlowLine> lines = bsoParseFlowFile("^a\n#b\nc\n");
  const std::string a = (dir.path() / "pkt/a.pkt").string(), b = (dir.path() / "pkt/b.pkt").string(),
                    c = (dir.path() / "pkt/c.pkt").string();
  EXPECT_EQ(bsoFinishFlowFile(lines[0], a, why), dosOk);
  EXPECT_EQ(bsoFinishFlowFile(lines[1], b, why), dosOk);
  EXPECT_EQ(bsoFinishFlowFile(lines[2], c, why), dosOk);
  EXPECT_FALSE(dir.exists("pkt/a.pkt"));
  EXPECT_EQ(dir.read("pkt/b.pkt"), "");
  EXPECT_EQ(dir.read("pkt/c.pkt"), "ccc");
  // This lets a finish be repeated when the line was not removed after the first time.
  EXPECT_EQ(bsoFinishFlowFile(lines[0], a, why), dosOk) << "a file gone already is fine";
}

// A flow line may name any path; a link on the way is followed only when
// someone who could be trusted made it. Ownership needs root to set up.
TEST(FtnOutboundTest, AFlowPathThroughAStrangersLinkIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links other owners";
  ScratchDir dir;
  dir.write("out/0000000a.hlo", "");
  // The file exists, so the refusal below comes from the link's owner and not from a path that
  // leads nowhere.
  dir.write("secret/wall.pkt", "x");
  std::filesystem::create_directory_symlink(dir.path() / "secret", dir.path() / "out/theirs");
  // lchown changes the link itself and not the directory it points to; -1 keeps the group.
  ASSERT_EQ(::lchown((dir.path() / "out/theirs").c_str(), 65534, static_cast<gid_t>(-1)), 0);
  std::string host, why;
  EXPECT_EQ(bsoResolveFlowPath((dir.path() / "out/0000000a.hlo").string(), "theirs/wall.pkt", host, why),
            dosAccessDenied);
  EXPECT_NE(why.find("belongs to user 65534"), std::string::npos) << why;
}

TEST(FtnOutboundTest, BadFilesAreSetAsideWithoutReplacingAny) {
  ScratchDir dir;
  dir.write("0000000a.hut", "new bad");
  dir.write("0000000a.bad", "old bad");
  dir.write("noext", "n");
  std::string bad, why;
  ASSERT_EQ(bsoSetAsideBad((dir.path() / "0000000a.hut").string(), bad, why), dosOk) << why;
  // The extension is replaced by .bad, and as that name is taken, a number follows: .bad1. A name
  // without an extension, such as noext below, has .bad appended.
  EXPECT_EQ(bad, (dir.path() / "0000000a.bad1").string());
  EXPECT_EQ(dir.read("0000000a.bad"), "old bad");
  EXPECT_EQ(dir.read("0000000a.bad1"), "new bad");
  EXPECT_FALSE(dir.exists("0000000a.hut"));
  ASSERT_EQ(bsoSetAsideBad((dir.path() / "noext").string(), bad, why), dosOk) << why;
  EXPECT_EQ(dir.read("noext.bad"), "n");
  EXPECT_NE(bsoSetAsideBad((dir.path() / "missing.pkt").string(), bad, why), dosOk);
  EXPECT_FALSE(why.empty());
}

TEST(FtnOutboundTest, PacketNames) {
  // Packets are .pkt and the flavoured .?ut names, in either case and with or without a directory.
  // A bundle such as a.su0 is mail to the inbound check but not a packet here.
  const std::pair<const char*, bool> cases[] = {
      {"/p/2e4fa100.pkt", true}, {"X.PKT", true},  {"0000000a.hut", true}, {"0000000a.out", true},
      {"a.su0", false},          {"a.hlo", false}, {"pkt", false},         {"a.txt", false},
  };
  for (const auto& [name, packet] : cases) EXPECT_EQ(bsoIsPacketName(name), packet) << name;
}

TEST(FtnOutboundTest, AnOutboundReachedThroughTheSysopsLink) {
  ScratchDir dir;
  // The flow line itself names its packet through the link, so both the way to the flow file and
  // the way to the packet cross it.
  dir.write("disk/out/0001006e.pnt/0000000a.hlo", "^" + (dir.path() / "spool/pkt/1.pkt").string() + "\n/files/attach.zip\n");
  dir.write("disk/pkt/1.pkt", "p");
  std::filesystem::create_directory_symlink(dir.path() / "disk", dir.path() / "spool");
  const std::string pnt = bsoPointDirectory((dir.path() / "spool/out").string(), point);
  BsoWaiting w;
  std::string why, packet;
  ASSERT_EQ(bsoListWaiting(pnt, point, w, why), dosOk) << why;
  ASSERT_EQ(w.flowFiles.size(), 1u);
  std::vector<BsoFlowLine> lines;
  ASSERT_EQ(bsoReadFlowFile(w.flowFiles[0], lines, why), dosOk) << why;
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(bsoResolveFlowPath(w.flowFiles[0], lines[0].path, packet, why), dosOk) << why;
  // The answer is the real path with the link already followed, and finishing then works on that
  // path.
  EXPECT_EQ(std::filesystem::path(packet), dir.path() / "disk/pkt/1.pkt");
  EXPECT_EQ(bsoFinishFlowFile(lines[0], packet, why), dosOk) << why;
  EXPECT_FALSE(dir.exists("disk/pkt/1.pkt"));
  BusyFlag flag;
  // The flag is taken before the flow file is rewritten and released only afterwards. It appears
  // in the real directory, where a program that comes by the direct path sees it too.
  ASSERT_EQ(bsoTakeBusy(flag, pnt, point, why), BusyFlag::Take::taken) << why;
  EXPECT_TRUE(dir.exists("disk/out/0001006e.pnt/0000000a.bsy"));
  ASSERT_EQ(bsoRemoveFlowLines(w.flowFiles[0], only(lines, {0}), why), dosOk) << why;
  flag.release();
  EXPECT_EQ(dir.read("disk/out/0001006e.pnt/0000000a.hlo"), "/files/attach.zip\n");
  // The same through the link, given as the flow file's own path.
  dir.write("disk/out/0001006e.pnt/0000000a.hlo", "#x\n");
  dir.write("disk/out/0001006e.pnt/x", "xx");
  ASSERT_EQ(bsoReadFlowFile(pnt + "/0000000a.hlo", lines, why), dosOk) << why;
  ASSERT_EQ(bsoFinishFlowFile(lines[0], pnt + "/x", why), dosOk) << why;
  EXPECT_EQ(dir.read("disk/out/0001006e.pnt/x"), "");
}
