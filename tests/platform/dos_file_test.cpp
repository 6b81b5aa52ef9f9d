/*
 * Checks DOS text file behaviour on real files: how bytes are cut into lines, how DOS names reach
 * host files, and which DOS error number a failed call gives. A test makes a ScratchDir first,
 * because the relative names it opens are looked up there. It then writes exact bytes, works on
 * them through DosFile or dosRename, and compares the lines, error codes or bytes left on disk.
 */
#include "platform/dos_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "support/scratch_dir.h"

namespace {
// Reading past the end still returns dosOk with an empty line, so count may exceed the lines in
// the file. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value.
std::vector<std::string> readLines(const std::string& name, int count,
                                   DosFile::LineEnds ends = DosFile::LineEnds::dos) {
  DosFile f;
  EXPECT_EQ(f.openRead(name), dosOk);
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    std::string line;
    EXPECT_EQ(f.readLine(line, ends), dosOk);
    lines.push_back(line);
  }
  return lines;
}
}  // namespace

TEST(DosFileTest, TextLinesFollowTheDosRules) {
  ScratchDir dir;
  const std::string longLine(300, 'x');
  // After "still two" the first CR ends the line by itself, as another CR follows it; the second
  // CR and its LF then end an empty line. Of the 300 x's 255 are kept and the other 45 dropped,
  // not carried into the next line.
  dir.write("t.txt", "one\r\ntwo\nstill two\r\r\n" + longLine + "\r\nafter\x1aignored\r\n");
  const auto lines = readLines("t.txt", 7);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[1], "two\nstill two");  // a lone LF does not end a line
  EXPECT_EQ(lines[2], "");                // CR alone ends a line
  EXPECT_EQ(lines[3], std::string(255, 'x'));
  EXPECT_EQ(lines[4], "after");  // Ctrl-Z ends the file
  EXPECT_EQ(lines[5], "");       // past the end: empty lines
  EXPECT_EQ(lines[6], "");
}

TEST(DosFileTest, LinesMayEndInALoneLineFeedWhenAsked) {
  ScratchDir dir;
  const std::string longLine(300, 'x');
  // LF then CR is two line ends, unlike CR LF: "four" ends at the LF, and the CR after it ends an
  // empty line.
  dir.write("t.txt", "one\ntwo\r\n\nthree\rfour\n\r" + longLine + "\nafter\x1aignored\n");
  const auto lines = readLines("t.txt", 9, DosFile::LineEnds::dosOrUnix);
  const std::vector<std::string> expected = {"one", "two", "", "three", "four", "", std::string(255, 'x'),
                                             "after", ""};
  EXPECT_EQ(lines, expected);
}

TEST(DosFileTest, CrLfSplitAcrossTheReadBufferIsOneLineEnd) {
  ScratchDir dir;
  // The CR sits at the last byte of the first 4096-byte buffer.
  std::string first(4095, 'a');
  // The LF is the first byte of the second buffer. Were it not skipped there, the next line would
  // read "\nsecond", since a lone LF is text under these rules.
  dir.write("t.txt", first + "\r\nsecond\r\n");
  const auto lines = readLines("t.txt", 3);
  EXPECT_EQ(lines[0], std::string(255, 'a'));
  EXPECT_EQ(lines[1], "second");
  EXPECT_EQ(lines[2], "");
}

TEST(DosFileTest, NamesAreFoundWhateverTheirCase) {
  ScratchDir dir;
  dir.write("node1/door.sys", "COM1:\r\n");
  struct Case { const char* dosName; bool found; };
  const Case cases[] = {
      {"NODE1\\DOOR.SYS", true},
      {"node1/Door.Sys", true},
      {"C:NODE1\\door.sys", true},
      {"NODE2\\DOOR.SYS", false},
  };
  for (const Case& c : cases) {
    DosFile f;
    EXPECT_EQ(f.openRead(c.dosName) == dosOk, c.found) << c.dosName;
  }
  // An absolute DOS path with a drive letter, upper-cased as the command
  // line gives it, reaches the directory.
  std::string upper = dir.path().string() + "/NODE1\\DOOR.SYS";
  // The scratch directory's own name is upper-cased too, so every directory on the way must be
  // matched without regard to case. The cast to unsigned char keeps toupper defined for bytes
  // above 127.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  DosFile f;
  EXPECT_EQ(f.openRead("C:" + upper), dosOk) << upper;
}

TEST(DosFileTest, ErrorsBecomeDosNumbers) {
  ScratchDir dir;
  DosFile f;
  EXPECT_EQ(f.openRead("missing.txt"), dosFileNotFound);
  // Appending does not create a file that is missing.
  EXPECT_EQ(f.openAppend("missing.txt"), dosFileNotFound);
  dir.write("ro.txt", "x");
  ::chmod("ro.txt", 0444);
  // Root may write despite mode 0444, so the refusal can be seen only as another user.
  if (::geteuid() != 0) {
    EXPECT_EQ(f.create("ro.txt"), dosAccessDenied);
  }
  dir.write("plain", "x");
  // A regular file stands where a directory is needed, which is error 3 and not 2.
  EXPECT_EQ(f.openRead("plain/inside"), dosPathNotFound);
}

TEST(DosFileTest, AppendReplacesAnEndingCtrlZ) {
  ScratchDir dir;
  // A text reader stops at Ctrl-Z, so a line added after it would never be read; the append has to
  // write over it.
  dir.write("log.txt", "old\r\n\x1a");
  DosFile f;
  ASSERT_EQ(f.openAppend("log.txt"), dosOk);
  ASSERT_EQ(f.writeLine("new"), dosOk);
  ASSERT_EQ(f.close(), dosOk);
  EXPECT_EQ(dir.read("log.txt"), "old\r\nnew\r\n");
}

TEST(DosFileTest, CreateUsesTheNameAsGivenAndRenameReplaces) {
  ScratchDir dir;
  dir.write("WALL.DAT", "old\r\n");
  DosFile f;
  ASSERT_EQ(f.create("temp.dat"), dosOk);
  ASSERT_EQ(f.writeLine("new"), dosOk);
  ASSERT_EQ(f.sync(), dosOk);
  ASSERT_EQ(f.close(), dosOk);
  // The existing file is found case-insensitively and replaced in place.
  ASSERT_EQ(dosRename("temp.dat", "wall.dat"), dosOk);
  EXPECT_EQ(dir.read("WALL.DAT"), "new\r\n");
  EXPECT_FALSE(dir.exists("temp.dat"));
  // Written this way the check also holds on a host file system that ignores case, where both
  // names exist.
  EXPECT_FALSE(dir.exists("wall.dat") && !dir.exists("WALL.DAT"));
}

TEST(DosFileTest, UnhandledErrorEndsWithTheDosNumber) {
  ScratchDir dir;
  // The call runs in a child process, since dosCheck ends the process it is called in. The message
  // is a regular expression, hence the escaped parentheses.
  EXPECT_EXIT(dosCheck(dosFileNotFound, "scrawlmk.dat"), ::testing::ExitedWithCode(2),
              "Runtime error 2: File not found \\(scrawlmk.dat\\)");
}
