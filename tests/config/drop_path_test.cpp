// The drop-file path from /P reaches real directories however the BBS and
// the command line spelled it.
#include <filesystem>
#include <string>
#include <vector>

#include "config/command_line.h"
#include "config_test_support.h"
#include "platform/host/arguments.h"

namespace {

// Runs the way from a /P argument to a drop file in a real directory. The fixture sets the
// arguments, lets ControlStore work out the type and path, and hands both to DropStore, which
// opens the file there. The tests differ in how the directory is spelled, and 33 minutes in the
// result shows that the right file was found.
const std::vector<std::string> doorSys = {"COM3:", "", "", "", "57600", "", "", "", "", "Pat Doe",
                                          "", "", "", "", "10", "", "", "", "33", "GR"};

class DropPathTest : public ConfigTest {
 protected:
  // The command line and the control file as start-up runs them, then the
  // drop file from the path that they produced.
  DropStore startWith(const std::vector<std::string>& args) {
    // The arguments must be in place before control.read(), the call that leaves the /P path in
    // control.dropFilePath.
    platformSetArguments(args);
    writeDosLines("Scrawlmk.ctl", {"BBSTYPE DOORSYS"});
    ControlStore control;
    control.read();
    DropStore s;
    // The path has to be set before s.read(), which looks for the drop file in it.
    s.dropFilePath = control.dropFilePath;
    s.read(control.bbsType);
    return s;
  }
  void writeDoorSysIn(const std::string& directory) {
    std::filesystem::create_directories(directory);
    writeDosLines(directory + "/door.sys", doorSys);
  }
};

// The scratch directory written the DOS way: drive letter, backslashes.
std::string dosForm(const std::filesystem::path& path) {
  // A path such as /tmp/x becomes C:\tmp\x, so the reader has to drop the drive and turn the
  // separators to reach it.
  std::string s = "C:" + path.string();
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  return s;
}

TEST_F(DropPathTest, RelativePathIsUpperCasedAndStillFound) {
  writeDoorSysIn("Node1");
  const DropStore s = startWith({"/pnode1"});
  // The stored path is upper-cased and gains a trailing backslash, while the directory on disk
  // stays Node1. Finding the file therefore depends on a lookup that ignores case.
  EXPECT_EQ(s.dropFilePath, "NODE1\\");
  EXPECT_EQ(s.minutesLeft, 33);
  EXPECT_EQ(portAndMode(s), "3 remote");
}

TEST_F(DropPathTest, AbsoluteHostPathUpperCasedByTheCommandLine) {
  writeDoorSysIn("bbs/node1");
  const std::string path = (scratch / "bbs" / "node1").string();
  const DropStore s = startWith({"/p" + path});
  EXPECT_EQ(s.dropFilePath, upperString(path) + "\\");
  EXPECT_EQ(s.minutesLeft, 33);
}

TEST_F(DropPathTest, AbsoluteHostPathWithATrailingSeparator) {
  writeDoorSysIn("bbs/node2");
  const DropStore s = startWith({"/P" + (scratch / "bbs" / "node2").string() + "/"});
  EXPECT_EQ(s.minutesLeft, 33);
}

TEST_F(DropPathTest, DosPathWithDriveAndBackslashes) {
  writeDoorSysIn("BBS/Node1");
  const std::string path = dosForm(scratch / "BBS" / "Node1");
  const DropStore s = startWith({"/P" + path});
  EXPECT_EQ(s.dropFilePath, upperString(path) + "\\");
  EXPECT_EQ(s.minutesLeft, 33);
  EXPECT_EQ(userName(s), "PAT|DOE");
}

TEST_F(DropPathTest, DosPathWithATrailingBackslash) {
  writeDoorSysIn("bbs/node1");
  // The argument already ends in a separator, which must not spoil the lookup.
  const DropStore s = startWith({"/P" + dosForm(scratch / "bbs" / "node1") + "\\"});
  EXPECT_EQ(s.minutesLeft, 33);
}

TEST_F(DropPathTest, BinaryDropFileThroughThePathToo) {
  std::filesystem::create_directories("nodes/n4");
  std::string record(128, ' ');
  // Five bytes replace five, so the record stays 128 bytes long and the port character still
  // belongs at offset 125.
  record.replace(13, 5, "2400 ");
  record[125] = '1';
  writeFile("nodes/n4/pcboard.sys", record);
  platformSetArguments(std::vector<std::string>{"/P" + dosForm(scratch / "nodes" / "n4")});
  ControlStore control;
  writeDosLines("Scrawlmk.ctl", {"BBSTYPE PCB14"});
  control.read();
  DropStore s;
  s.dropFilePath = control.dropFilePath;
  s.read(control.bbsType);
  EXPECT_EQ(s.baudRate, 2400);
  EXPECT_EQ(portAndMode(s), "1 remote");
}
}  // namespace
