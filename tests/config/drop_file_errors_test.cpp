// A drop file that cannot be opened ends the door with the reader's own
// message; these run the real program end in a child process.
#include <filesystem>
#include <string>
#include <vector>

#include "config_test_support.h"
#include "platform/terminal/screen.h"

namespace {
struct MissingCase {
  uint8_t bbsType;
  uint8_t node;
  std::string progress;  // the line shown before the file is opened, if any
  std::string message;
  std::string file;  // as the reader looks for it
};

class DropFileErrorTest : public ConfigTest {};

// The local screen shows the reader's own message; standard error names the
// directory it looked in and the file. A drop file the door cannot use is a
// configuration error: exit code 78.
TEST_F(DropFileErrorTest, MissingFileShowsTheReadersMessageBeepsWaitsAndEndsWithCode78) {
  const MissingCase cases[] = {
      {11, 1, "Opening \"DOOR.SYS\".", "Cannot load DOOR.SYS", "DOOR.SYS"},
      {3, 1, "", "Can't open DORINFO1.DEF", "DORINFO1.DEF"},
      {7, 12, "", "Can't open DORINFO12.DEF", "DORINFO12.DEF"},
      {4, 1, "", "Can't read system file PCBOARD.SYS", "PCBOARD.SYS"},
      {6, 1, "", "... Unable to open pcboard.sys file...", "PCBoard.Sys"},
      {10, 1, "", "... Unable to open pcboard.sys file...", "PCBoard.Sys"},
      {5, 1, "Opening file \"Chain.txt\"", "Error in opening \"Chain.txt\"", "chain.txt"},
      {8, 1, "Opening file \"info.bbs\"", "Error in opening \"info.bbs\"", "info.bbs"},
      {9, 1, "Opening file \"Callinfo.bbs\".", "Error in opening \"Callinfo.bbs\"", "callinfo.bbs"},
      {12, 1, "Opening \"SFDOORS.DAT\".", "Cannot load SFDOORS.DAT", "SFDOORS.DAT"},
      {13, 1, "Opening JUMPER.DAT", "Cannot open JUMPER.DAT", "JUMPER.DAT"},
      {14, 1, "Opening TRIBBS.SYS", "Cannot open TRIBBS.SYS", "TRIBBS.SYS"},
  };
  for (const MissingCase& c : cases) {
    std::vector<std::string> lines;
    if (!c.progress.empty()) lines.push_back(c.progress);
    lines.push_back("ERROR: " + c.message);
    EXPECT_EXIT(
        {
          reportAtExit();
          DropStore s;
          s.nodeNumber = c.node;
          // The path is never part of the screen's message.
          s.dropFilePath = "NOWHERE\\";
          s.read(c.bbsType);
        },
        ::testing::ExitedWithCode(exitConfigurationError),
        scratchPattern(c.message + ": no directory @DIR@/NOWHERE (for @DIR@/NOWHERE/" + c.file + ")") +
            "\n" + screenPattern(lines, 4, 2000))
        << int{c.bbsType};
  }
}

TEST_F(DropFileErrorTest, FileThatCannotBeOpenedCountsAsMissing) {
  std::filesystem::create_directory("DOOR.SYS");
  EXPECT_EXIT(
      {
        reportAtExit();
        DropStore s;
        s.read(11);
      },
      ::testing::ExitedWithCode(exitConfigurationError),
      "Cannot load DOOR.SYS: " + scratchPattern("@DIR@/DOOR.SYS is not a regular file") + ".*\n" +
          screenPattern({"Opening \"DOOR.SYS\".", "ERROR: Cannot load DOOR.SYS"}, 4, 2000));
}

TEST_F(DropFileErrorTest, DropFileErrorRunsTheExitChain) {
  // The door's exit procedure must run on this way out too: here the
  // reporting procedure stands in for it.
  EXPECT_EXIT(
      {
        reportAtExit([] { return std::string("exit procedure ran"); });
        dropFileError("Something");
      },
      ::testing::ExitedWithCode(exitConfigurationError),
      screenPattern({"ERROR: Something"}, 4, 2000) + " exit procedure ran");
}
}  // namespace
