/*
 * Checks how a packet is placed in an inbound directory under an eight-digit hex name. The caller
 * proposes a number, and placing counts up from it until a name is free, so nothing already there
 * is replaced. Each test works in its own scratch directory and looks at both the answer and what
 * is left on disk, since a failed or finished placing must not leave its temporary file behind.
 */
#include "echo/ftn_inbound.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "platform/files/host_files.h"
#include "support/scratch_dir.h"

namespace {
std::vector<std::string> namesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

TEST(FtnInboundTest, APacketArrivesWholeUnderAFreeHexName) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "in");
  const std::string inbound = (dir.path() / "in").string();
  // The explicit length of 12 carries the bytes after the NUL, which shows that the packet is
  // written as binary data.
  const FtnPlaceResult r = ftnPlacePacket(inbound, std::string("packet\0bytes", 12), 0xABCDEF01);
  ASSERT_TRUE(r.ok()) << r.why;
  EXPECT_EQ(r.packetName, "abcdef01.pkt");
  EXPECT_EQ(r.packetPath, inbound + "/abcdef01.pkt");
  EXPECT_EQ(dir.read("in/abcdef01.pkt"), std::string("packet\0bytes", 12));
  EXPECT_EQ(namesIn(dir.path() / "in"), std::vector<std::string>{"abcdef01.pkt"}) << "no temporary name left";
}

TEST(FtnInboundTest, NeverReplacesWhatStandsUnderAPacketName) {
  ScratchDir dir;
  dir.write("in/00000010.pkt", "someone else's");
  std::filesystem::create_symlink("elsewhere", dir.path() / "in/00000011.pkt");  // dangling
  dir.write("target", "untouched");
  std::filesystem::create_symlink(dir.path() / "target", dir.path() / "in/00000012.pkt");
  // Counting starts at 10 (hex): a file holds that name, a dangling link 11 and a link to a file
  // 12, so 13 is the first free one. The dangling link matters because a check that follows links
  // would call its name free.
  const FtnPlaceResult r = ftnPlacePacket((dir.path() / "in").string(), "mine", 0x10);
  ASSERT_TRUE(r.ok()) << r.why;
  EXPECT_EQ(r.packetName, "00000013.pkt");
  EXPECT_EQ(dir.read("in/00000010.pkt"), "someone else's");
  EXPECT_EQ(dir.read("target"), "untouched");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "in/00000011.pkt"));
  EXPECT_EQ(dir.read("in/00000013.pkt"), "mine");
  // The names wrap around past ffffffff.
  EXPECT_EQ(ftnPlacePacket((dir.path() / "in").string(), "w", 0xffffffff).packetName, "ffffffff.pkt");
  EXPECT_EQ(ftnPlacePacket((dir.path() / "in").string(), "w", 0xffffffff).packetName, "00000000.pkt");
}

TEST(FtnInboundTest, GivesUpAfterItsAttemptsWithoutLeavingAnything) {
  ScratchDir dir;
  // Takes the whole range that will be tried, from 00000100 up, so that no attempt can succeed.
  for (int i = 0; i < ftnPlaceAttempts; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "in/%08x.pkt", 0x100 + i);
    dir.write(name, "taken");
  }
  const FtnPlaceResult r = ftnPlacePacket((dir.path() / "in").string(), "mine", 0x100);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error, dosFileExists);
  EXPECT_NE(r.why.find("no free packet name"), std::string::npos) << r.why;
  // The count is unchanged, so neither a packet nor a temporary file was added.
  EXPECT_EQ(namesIn(dir.path() / "in").size(), static_cast<std::size_t>(ftnPlaceAttempts));
}

TEST(FtnInboundTest, AnInboundThatCannotBeWrittenIsAnAnswerNotAnEnd) {
  ScratchDir dir;
  const FtnPlaceResult missing = ftnPlacePacket((dir.path() / "nowhere").string(), "p", 1);
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.why.find("nowhere"), std::string::npos) << missing.why;

  // Root may write anywhere: the refusal is seen as an ordinary user.
  std::filesystem::create_directory(dir.path() / "locked");
  ::chmod((dir.path() / "locked").c_str(), 0555);
  ::chmod(dir.path().c_str(), 0755);
  const std::string locked = (dir.path() / "locked").string();
  // The block runs in a child process because giving up root cannot be undone. The group goes
  // first, since after setuid the process may no longer change it. Exit code 9 means the change of
  // user failed and 1 that the packet was written after all; only a refusal gives 0.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(9);
        const FtnPlaceResult r = ftnPlacePacket(locked, "p", 1);
        std::fprintf(stderr, "%s\n", r.why.c_str());
        std::_Exit(r.ok() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "cannot write a packet in .*locked: access denied");
  EXPECT_TRUE(namesIn(dir.path() / "locked").empty());
}

TEST(FtnInboundTest, TheNamesATosserTakes) {
  // Besides .pkt, a bundle's extension counts: two letters of a weekday and one more character, in
  // either case. So x.FRz is mail, but x.sux0 is one character too long.
  const std::pair<const char*, bool> cases[] = {
      {"0123abcd.pkt", true}, {"0123ABCD.PKT", true}, {"0000000a.su0", true}, {"x.mo9", true},
      {"x.FRz", true},        {".1a2-0.tmp", false},  {"x.pk", false},        {"pkt", false},
      {"x.out", false},       {"x.sux0", false},
  };
  for (const auto& [name, mail] : cases) EXPECT_EQ(ftnIsMailName(name), mail) << name;
  // The temporary name of a placing is never one.
  EXPECT_FALSE(ftnIsMailName("." + std::to_string(platformProcessId()) + "-17.tmp"));
}

// Sysops put their spool where the disk is and link it back: a link of
// their own (or root's) on the way to the inbound is followed.
TEST(FtnInboundTest, AnInboundReachedThroughTheSysopsLink) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "disk/in");
  std::filesystem::create_directory_symlink(dir.path() / "disk", dir.path() / "spool");
  const FtnPlaceResult r = ftnPlacePacket((dir.path() / "spool/in").string(), "p", 0x20);
  ASSERT_TRUE(r.ok()) << r.why;
  // Read back by the real path, which shows that the packet went through the link and did not
  // replace it.
  EXPECT_EQ(dir.read("disk/in/00000020.pkt"), "p");
}
