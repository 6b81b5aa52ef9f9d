// File faults in the middle of a save: every disk operation a save makes is
// failed in turn, and the door must end with the run-time error of that
// operation, leave the wall and the log either as they were or as the save
// leaves them (never in between), and leave nothing behind that stops the
// next save.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/files/dos_file.h"
#include "platform/host/program_end.h"
#include "support/door_fixture.h"
#include "wall/wall_file.h"

namespace {
std::string numberedWall() {
  std::string s;
  for (int i = 1; i <= 13; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

const std::string oldLog = "OLD CALLER                \r\nan earlier line\r\n\r\n";

class WallFaultTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    // The child of each death test is a fork of this process, so that it
    // works on this test's directory and the parent can look at what the
    // child left behind.
    GTEST_FLAG_SET(death_test_style, "fast");
    platformClearFileFaults();
    restore();
  }
  void TearDown() override {
    platformClearFileFaults();
    DoorTest::TearDown();
  }

  void restore() {
    dir.write("scrawlmk.dat", numberedWall());
    dir.write("scrawlmk.log", oldLog);
    std::error_code ec;
    std::filesystem::remove(dir.path() / "tempfile.dat", ec);
  }

  static void save() { saveWallLine("JOHN", "SMITH", '5', "fresh", "fresh typed line"); }

  // The files after a save without faults, and how many calls of each kind
  // that save makes.
  void learnCleanSave() {
    platformClearFileFaults();
    save();
    wallAfter = dir.read("scrawlmk.dat");
    logAfter = dir.read("scrawlmk.log");
    for (int k = 0; k < dosFileOpKinds; ++k) calls[k] = platformFileOpCount(static_cast<DosFileOp>(k));
    platformClearFileFaults();
    restore();
  }

  // What a failed save may leave: both files as before, or both as after.
  void expectBeforeOrAfter(const std::string& label) {
    const std::string wall = dir.read("scrawlmk.dat");
    const std::string log = dir.read("scrawlmk.log");
    const bool before = wall == numberedWall() && log == oldLog;
    const bool after = wall == wallAfter && log == logAfter;
    EXPECT_TRUE(before || after) << label << "\nwall:\n" << wall << "\nlog:\n" << log;
    EXPECT_FALSE(dir.exists("tempfile.dat")) << label;
  }

  // A save without faults works from whatever the failed one left.
  void expectNextSaveWorks(const std::string& label) {
    platformClearFileFaults();
    save();
    const std::string wall = dir.read("scrawlmk.dat");
    EXPECT_NE(wall.find("`%JOHN S. :      `5fresh\r\n"), std::string::npos) << label;
    EXPECT_EQ(std::count(wall.begin(), wall.end(), '\n'), 13) << label;
    EXPECT_FALSE(dir.exists("tempfile.dat")) << label;
  }

  std::string wallAfter;
  std::string logAfter;
  int calls[dosFileOpKinds] = {};
};

struct Fault {
  DosFileOp op;
  uint16_t error;
  const char* what;
};

const Fault faults[] = {
    {DosFileOp::open, dosAccessDenied, "open: access denied"},
    {DosFileOp::open, dosTooManyOpenFiles, "open: too many open files"},
    {DosFileOp::read, dosReadFault, "read: I/O error"},
    {DosFileOp::write, dosWriteFault, "write: disk full after half"},
    {DosFileOp::sync, dosWriteFault, "sync: I/O error"},
    {DosFileOp::close, dosWriteFault, "close: I/O error"},
    {DosFileOp::rename, dosAccessDenied, "rename: access denied"},
    {DosFileOp::remove, dosAccessDenied, "delete: access denied"},
    {DosFileOp::lock, dosAccessDenied, "lock: refused"},
};

// The run-time error report for an error on one of the save's files.
std::string reportFor(uint16_t error) {
  return "Runtime error " + std::to_string(error) + ": " + platformDosErrorText(error) +
         " \\((scrawlmk\\.log|scrawlmk\\.dat|scrawlmk\\.lck|tempfile\\.dat)\\)";
}
}  // namespace

TEST_F(WallFaultTest, EveryFailingCallOfASaveEndsWithItsErrorAndLeavesWholeFiles) {
  learnCleanSave();
  int tried = 0;
  for (const Fault& f : faults) {
    const int n = calls[static_cast<int>(f.op)];
    for (int call = 1; call <= n; ++call) {
      const std::string label = std::string(f.what) + ", call " + std::to_string(call) + " of " + std::to_string(n);
      restore();
      EXPECT_EXIT(
          {
            platformInjectFileFault(f.op, call, f.error);
            save();
          },
          ::testing::ExitedWithCode(f.error), reportFor(f.error))
          << label;
      expectBeforeOrAfter(label);
      expectNextSaveWorks(label);
      ++tried;
    }
  }
  // Every kind of call occurs in a clean save; the sweep must have run.
  for (const Fault& f : faults) EXPECT_GT(calls[static_cast<int>(f.op)], 0) << f.what;
  RecordProperty("faultCases", tried);
}

TEST_F(WallFaultTest, RenameAndCleanUpBothFailingLeaveATempTheNextSaveReplaces) {
  learnCleanSave();
  EXPECT_EXIT(
      {
        platformInjectFileFault(DosFileOp::rename, 1, dosAccessDenied);
        platformInjectFileFault(DosFileOp::remove, calls[static_cast<int>(DosFileOp::remove)] + 1, dosAccessDenied);
        save();
      },
      ::testing::ExitedWithCode(dosAccessDenied), reportFor(dosAccessDenied));
  EXPECT_EQ(dir.read("scrawlmk.dat"), numberedWall());
  expectNextSaveWorks("after a temp that could not be deleted");
}

// A save killed after the new wall took the old one's permissions leaves a
// tempfile.dat that may be read-only; the next save must not be stopped by
// it. Root may write any file, so the save runs as an ordinary user.
TEST_F(WallFaultTest, AReadOnlyTempLeftByAKilledSaveDoesNotStopTheNextSave) {
  dir.write("tempfile.dat", "half a wall\r\n");
  ::chmod(dir.path().c_str(), 0777);
  ::chmod((dir.path() / "scrawlmk.dat").c_str(), 0444);
  ::chmod((dir.path() / "scrawlmk.log").c_str(), 0666);
  ::chmod((dir.path() / "tempfile.dat").c_str(), 0444);
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) platformEnd(EndReason::done, 99);
        save();
        platformEnd(EndReason::done, 0);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string wall = dir.read("scrawlmk.dat");
  EXPECT_NE(wall.find("`%JOHN S. :      `5fresh\r\n"), std::string::npos) << wall;
  EXPECT_FALSE(dir.exists("tempfile.dat"));
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "scrawlmk.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);  // the wall keeps the sysop's permissions
}

// Someone who keeps putting something under the temporary file's name
// between the save's removal and its exclusive create: the save tries five
// times; after that it ends naming the cause, the files as they were.
TEST_F(WallFaultTest, ATempNameTakenAgainAndAgainIsTriedFiveTimesThenReportedAsExisting) {
  learnCleanSave();
  // The temporary file is the last file a save opens.
  const int tempOpen = calls[static_cast<int>(DosFileOp::open)];
  for (const int taken : {1, 4}) {
    restore();
    EXPECT_EXIT(
        {
          platformInjectFileFault(DosFileOp::open, tempOpen, dosFileExists, taken);
          save();
          platformEnd(EndReason::done, 0);
        },
        ::testing::ExitedWithCode(0), "")
        << taken;
    EXPECT_EQ(dir.read("scrawlmk.dat"), wallAfter) << taken;
  }
  restore();
  EXPECT_EXIT(
      {
        platformInjectFileFault(DosFileOp::open, tempOpen, dosFileExists, 5);
        save();
      },
      ::testing::ExitedWithCode(dosFileExists), "Runtime error 80: File exists \\(tempfile\\.dat\\)");
  EXPECT_EQ(dir.read("scrawlmk.dat"), numberedWall());
  EXPECT_EQ(dir.read("scrawlmk.log"), oldLog);
}
