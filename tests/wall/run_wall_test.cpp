/*
 * Plays whole visits to the wall by queuing keystrokes before the run, then compares the wall
 * file, the log and the screen with what those keys should cause. The fixture starts with 13
 * numbered lines and an empty log. Each save drops the oldest line, puts the new one at the bottom
 * and adds a log entry; answering no, aborting or rewriting changes neither file. The queued keys
 * must match the prompts in order, down to the last key at the exit screen.
 */
#include "wall/run_wall.h"

#include <gtest/gtest.h>

#include "support/door_fixture.h"
#include "wall/wall_file.h"

namespace {
class RunWallTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    door.userFirstName = "JOHN";
    door.userLastName = "SMITH";
    std::string wall;
    for (int i = 1; i <= 13; ++i) wall += "`3line " + std::to_string(i) + "\r\n";
    dir.write("scrawlmk.dat", wall);
    dir.write("scrawlmk.log", "");
    dir.write("ansi.dat", "1wall\r\n2edit\r\n3closing\r\n");
    wallBefore = dir.read("scrawlmk.dat");
  }
  std::string wallBefore;
};
}  // namespace

TEST_F(RunWallTest, AnswerNoShowsOnlyTheExitScreen) {
  // The x is no answer to the question and is passed over, n declines, and the blank leaves the
  // exit screen.
  type("xn ");
  runWall();
  EXPECT_EQ(dir.read("scrawlmk.dat"), wallBefore);
  EXPECT_EQ(dir.read("scrawlmk.log"), "");
  EXPECT_EQ(row(3).substr(0, 44), "Now Returning To The Lamplight Den BBS......");
  EXPECT_EQ(row(6).substr(0, 23), "Press A Key To Continue");
}

TEST_F(RunWallTest, ThreeSavesThenTheClosingWall) {
  // A long line is cut to 64 on the wall and logged whole; abort and rewrite
  // do not count.
  const std::string longLine(100, 'q');
  type("y" + longLine + "\rs");
  type("yaborted\ra");
  // The r discards the first text and asks for another within the same attempt, so "second" needs
  // no new y.
  type("yrewritten\rrsecond\rS");
  type("Ythird\rs");
  type("\r ");  // <Enter> at the closing wall, then any key at the exit screen
  runWall();
  const std::string wall = dir.read("scrawlmk.dat");
  EXPECT_EQ(wall.find("line 1\r\n"), std::string::npos);
  EXPECT_EQ(wall.find("line 3\r\n"), std::string::npos);
  EXPECT_NE(wall.find("line 4\r\n"), std::string::npos);
  EXPECT_NE(wall.find("`%JOHN S. :      `"), std::string::npos);
  EXPECT_NE(wall.find(std::string(64, 'q') + "\r\n"), std::string::npos);
  EXPECT_EQ(wall.find(std::string(65, 'q')), std::string::npos);
  EXPECT_EQ(wall.find("aborted"), std::string::npos);
  EXPECT_EQ(wall.find("rewritten"), std::string::npos);
  // The size is tested first because size() is unsigned, and subtracting 7 from a shorter wall
  // would wrap.
  EXPECT_TRUE(wall.size() > 6 && wall.compare(wall.size() - 7, 7, "third\r\n") == 0);
  const std::string entry = "JOHN SMITH" + std::string(16, ' ') + "\r\n";
  EXPECT_EQ(dir.read("scrawlmk.log"),
            entry + longLine + "\r\n\r\n" + entry + "second\r\n\r\n" + entry + "third\r\n\r\n");
  EXPECT_FALSE(dir.exists("tempfile.dat"));
}

TEST_F(RunWallTest, SemicolonCutsTheLineAndFeedsTheNextAttempt) {
  type("yfirst;second\rs");  // the second part becomes the next attempt's line
  // After y the held-over "second" is already the line, so s saves it without any typing or
  // <Enter>. Two saves and an abort stay below three saves, so the question comes again and needs
  // the n.
  type("ys");
  type("yx\ra");
  type("n ");
  runWall();
  const std::string log = dir.read("scrawlmk.log");
  EXPECT_NE(log.find("\r\nfirst\r\n"), std::string::npos);
  EXPECT_NE(log.find("\r\nsecond\r\n"), std::string::npos);
  EXPECT_EQ(log.find("first;second"), std::string::npos);
}

TEST_F(RunWallTest, AttemptsThatEndInReWriteOrAbortLeaveTheWallAsItWas) {
  // A wall that a DOS editor ended with Ctrl-Z: only a save replaces it.
  const std::string ended = wallBefore + "\x1a";
  dir.write("scrawlmk.dat", ended);
  type("yfirst\rrsecond\rA");
  type("n ");
  runWall();
  EXPECT_EQ(dir.read("scrawlmk.dat"), ended);
  EXPECT_EQ(dir.read("scrawlmk.log"), "");
  type("ythird\rs");
  type("n ");
  runWall();
  const std::string saved = dir.read("scrawlmk.dat");
  EXPECT_EQ(saved.find('\x1a'), std::string::npos);
  EXPECT_TRUE(saved.size() > 6 && saved.compare(saved.size() - 7, 7, "third\r\n") == 0);
}

TEST_F(RunWallTest, MissingWallEndsWithError2) {
  std::remove("scrawlmk.dat");
  // The run happens in a child process, which must exit with code 2 and name the file on stderr.
  EXPECT_EXIT(runWall(), ::testing::ExitedWithCode(2), "scrawlmk.dat");
}
