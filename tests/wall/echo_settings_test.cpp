/*
 * Checks how raw text keys become the settings for sharing the wall, and how a separate check
 * tests the two directories. The tests start from one valid set of keys and spoil or replace
 * fields, so a reported problem can be traced to the edit. Problems are collected in a list the
 * caller passes in, while the returned settings carry a flag that says whether sharing is on. An
 * empty area switches sharing off before any other key is judged.
 */
#include "wall/echo_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scratch_dir.h"

namespace {
EchoKeys goodKeys() {
  return EchoKeys{.area = "SCRAWL_WALL", .address = "21:1/100.1", .uplink = "", .password = "Secret",
                  .inbound = "/in", .outbound = "/out", .origin = "", .limit = ""};
}
}  // namespace

TEST(EchoSettingsTest, WithoutAnAreaNothingIsSharedAndNothingIsWrong) {
  std::vector<std::string> problems;
  EchoKeys keys = goodKeys();
  keys.area.clear();
  keys.address = "not an address";
  EXPECT_FALSE(echoSettingsFrom(keys, "BBS", problems).on);
  EXPECT_TRUE(problems.empty());
}

// The empty uplink becomes the point's own address with point 0, so 21:1/100.1 gives 21:1/100.0.
// The empty origin takes the BBS name, and the empty limit becomes 20.
TEST(EchoSettingsTest, TheDefaultsComeFromThePointAndTheBbs) {
  std::vector<std::string> problems;
  const EchoSettings s = echoSettingsFrom(goodKeys(), "The Lamplight Den BBS", problems);
  ASSERT_TRUE(s.on) << (problems.empty() ? "" : problems[0]);
  EXPECT_EQ(s.address, (FtnAddress{21, 1, 100, 1}));
  EXPECT_EQ(s.uplink, (FtnAddress{21, 1, 100, 0}));
  EXPECT_EQ(s.origin, "The Lamplight Den BBS");
  EXPECT_EQ(s.limit, 20);
  EXPECT_EQ(s.password, "Secret");
}

TEST(EchoSettingsTest, EachWrongKeyIsNamedAndLeavesTheWallUnshared) {
  struct Case { void (*edit)(EchoKeys&); const char* named; };
  const Case cases[] = {
      {[](EchoKeys& k) { k.address.clear(); }, "ECHOADDRESS is missing"},
      {[](EchoKeys& k) { k.address = "21:1/100"; }, "ECHOADDRESS 21:1/100 is not a point"},
      {[](EchoKeys& k) { k.address = "21:1/100.1x"; }, "ECHOADDRESS"},
      {[](EchoKeys& k) { k.uplink = "21:1/100.5"; }, "ECHOUPLINK 21:1/100.5"},
      {[](EchoKeys& k) { k.password = "ninechars"; }, "ECHOPASSWORD has 9 characters"},
      {[](EchoKeys& k) { k.inbound.clear(); }, "ECHOINBOUND is missing"},
      {[](EchoKeys& k) { k.outbound.clear(); }, "ECHOOUTBOUND is missing"},
      {[](EchoKeys& k) { k.limit = "many"; }, "ECHOLIMIT many"},
      {[](EchoKeys& k) { k.limit = "70000"; }, "ECHOLIMIT 70000"},
  };
  // Fresh keys for each case keep one fault from hiding another, so exactly one problem must come
  // back.
  for (const Case& c : cases) {
    EchoKeys keys = goodKeys();
    c.edit(keys);
    std::vector<std::string> problems;
    EXPECT_FALSE(echoSettingsFrom(keys, "BBS", problems).on) << c.named;
    ASSERT_EQ(problems.size(), 1u) << c.named;
    EXPECT_NE(problems[0].find(c.named), std::string::npos) << problems[0];
  }
  // An uplink in another net is accepted, and without a point it reads as point 0. A limit of "0"
  // stays 0; only an empty one gives the default.
  EchoKeys keys = goodKeys();
  keys.uplink = "21:2/5";
  keys.limit = "0";
  std::vector<std::string> problems;
  const EchoSettings s = echoSettingsFrom(keys, "BBS", problems);
  EXPECT_EQ(s.uplink, (FtnAddress{21, 2, 5, 0}));
  EXPECT_EQ(s.limit, 0);
}

TEST(EchoSettingsTest, TheCheckNamesADirectoryTheDoorCannotUse) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "in");
  std::filesystem::create_directories(dir.path() / "out");
  // This path exists but is a plain file, so existence alone must not satisfy the check.
  dir.write("file", "not a directory");
  EchoKeys keys = goodKeys();
  keys.inbound = (dir.path() / "in").string();
  keys.outbound = (dir.path() / "out").string();
  EXPECT_TRUE(echoCheckProblems(keys, "BBS").empty());
  keys.inbound = (dir.path() / "missing").string();
  keys.outbound = (dir.path() / "file").string();
  const std::vector<std::string> problems = echoCheckProblems(keys, "BBS");
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("ECHOINBOUND"), std::string::npos);
  EXPECT_NE(problems[1].find("ECHOOUTBOUND"), std::string::npos);
  // Both directories are still unusable here, yet without an area nothing is reported.
  keys.area.clear();
  EXPECT_TRUE(echoCheckProblems(keys, "BBS").empty());
}
