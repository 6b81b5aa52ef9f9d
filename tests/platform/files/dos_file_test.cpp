#include "platform/files/dos_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <vector>

#include "support/scratch_dir.h"

namespace {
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
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  DosFile f;
  EXPECT_EQ(f.openRead("C:" + upper), dosOk) << upper;
}

TEST(DosFileTest, ErrorsBecomeDosNumbers) {
  ScratchDir dir;
  DosFile f;
  EXPECT_EQ(f.openRead("missing.txt"), dosFileNotFound);
  EXPECT_EQ(f.openAppend("missing.txt"), dosFileNotFound);
  dir.write("ro.txt", "x");
  ::chmod("ro.txt", 0444);
  if (::geteuid() != 0) {
    EXPECT_EQ(f.create("ro.txt"), dosAccessDenied);
  }
  dir.write("plain", "x");
  EXPECT_EQ(f.openRead("plain/inside"), dosPathNotFound);
}

TEST(DosFileTest, AppendReplacesAnEndingCtrlZ) {
  ScratchDir dir;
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
  EXPECT_FALSE(dir.exists("wall.dat") && !dir.exists("WALL.DAT"));
}

// A file that is not there is reported with the directory it was looked
// for in; other errors, and names that say where they are, as they stand.
TEST(DosFileTest, UnhandledErrorEndsWithTheDosNumber) {
  ScratchDir dir;
  // A death test's child makes a scratch directory of its own.
  const std::string here = "/tmp/scrawl-test-@";
  const struct {
    uint16_t error;
    const char* name;
    std::string report;
  } cases[] = {
      {dosFileNotFound, "scrawlmk.dat", "Runtime error 2: File not found (scrawlmk.dat in " + here + ")"},
      {dosPathNotFound, "logs\\x.log", "Runtime error 3: Path not found (logs\\x.log in " + here + ")"},
      {dosFileNotFound, "/srv/door/scrawlmk.log", "Runtime error 2: File not found (/srv/door/scrawlmk.log)"},
      {dosAccessDenied, "scrawlmk.dat", "Runtime error 5: File access denied (scrawlmk.dat)"},
  };
  for (const auto& c : cases) {
    std::string pattern;
    for (char ch : c.report) {
      if (ch == '@') {
        pattern += "[A-Za-z0-9]+";
        continue;
      }
      if (std::string_view("()\\.").find(ch) != std::string_view::npos) pattern += '\\';
      pattern += ch;
    }
    EXPECT_EXIT(dosCheck(c.error, c.name), ::testing::ExitedWithCode(c.error), pattern) << c.name;
  }
}

// Where a regular file belongs, a FIFO, a device or a directory is refused
// at once (a FIFO nobody writes would otherwise hold the open for ever).
TEST(DosFileTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo("fifo", 0666), 0);
  std::filesystem::create_directory(dir.path() / "sub");
  std::filesystem::create_symlink("/dev/zero", dir.path() / "zero");
  for (const char* name : {"fifo", "sub", "zero", "/dev/null"}) {
    DosFile f;
    EXPECT_EQ(f.openRead(name), dosAccessDenied) << name;
    EXPECT_EQ(f.openAppend(name), dosAccessDenied) << name;
  }
}

// A regular file that never ends its line (a huge sparse file) is read no
// further than a mebibyte.
TEST(DosFileTest, AMebibyteWithoutALineEndEndsTheFile) {
  ScratchDir dir;
  {
    std::ofstream f(dir.path() / "huge", std::ios::binary);
    f << "first\r\n";
  }
  std::filesystem::resize_file(dir.path() / "huge", 1ull << 34);  // 16 GiB of zero bytes
  DosFile f;
  ASSERT_EQ(f.openRead("huge"), dosOk);
  std::string line;
  EXPECT_EQ(f.readLine(line), dosOk);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(f.readLine(line), dosOk);
  EXPECT_EQ(line, std::string(255, '\0'));
  EXPECT_TRUE(f.atEof());
  uint8_t byte = 0;
  bool got = true;
  EXPECT_EQ(f.readChar(byte, got), dosOk);
  EXPECT_FALSE(got);
}

// A link is followed when the door's user, root or the owner of the
// directory holding it made it; anyone else's is refused, and so is a
// chain through one of theirs. Ownership needs root to set up.
TEST(DosFileTest, LinksAreFollowedOnlyWhenTheirOwnerCouldBeTrusted) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links other owners";
  ScratchDir dir;
  constexpr uid_t stranger = 65534;
  dir.write("real/wall", "x\r\n");
  const auto link = [&](const char* name, const char* target, uid_t owner) {
    std::filesystem::create_symlink(target, dir.path() / name);
    ASSERT_EQ(::lchown((dir.path() / name).c_str(), owner, static_cast<gid_t>(-1)), 0);
  };
  link("mine", "real/wall", 0);
  link("theirs", "real/wall", stranger);
  link("chain", "theirs", 0);
  link("viaDir", "real/../real/wall", 0);
  // A directory of the stranger's: the stranger's links in it are trusted.
  std::filesystem::create_directory(dir.path() / "strangers");
  ASSERT_EQ(::chown((dir.path() / "strangers").c_str(), stranger, static_cast<gid_t>(-1)), 0);
  link("strangers/own", "../real/wall", stranger);
  struct Case {
    const char* name;
    uint16_t error;
    const char* real;
  };
  const Case cases[] = {
      {"real/wall", dosOk, "real/wall"},       {"mine", dosOk, "real/wall"},
      {"viaDir", dosOk, "real/wall"},          {"strangers/own", dosOk, "real/wall"},
      {"theirs", dosAccessDenied, nullptr},    {"chain", dosAccessDenied, nullptr},
      {"missing", dosFileNotFound, nullptr},
  };
  // A file to be made: its directory is found by the same rule.
  link("strangersDir", "real", stranger);
  link("myDir", "real", 0);
  std::string real, why;
  EXPECT_EQ(dosTrustedNewHostPath("myDir/new", real, why), dosOk);
  EXPECT_EQ(real, "real/new");
  EXPECT_EQ(dosTrustedNewHostPath("mine", real, why), dosOk);  // an existing file as above
  EXPECT_EQ(real, "real/wall");
  EXPECT_EQ(dosTrustedNewHostPath("strangersDir/new", real, why), dosAccessDenied);
  EXPECT_NE(why.find("the link strangersDir belongs to user 65534"), std::string::npos) << why;
  EXPECT_EQ(dosTrustedNewHostPath("missingDir/new", real, why), dosFileNotFound);
  for (const Case& c : cases) {
    EXPECT_EQ(dosTrustedHostPath(c.name, real, why), c.error) << c.name;
    if (c.real) {
      EXPECT_TRUE(std::filesystem::equivalent(real, c.real)) << c.name << " -> " << real;
      EXPECT_FALSE(std::filesystem::is_symlink(real)) << c.name;
    }
    if (c.error == dosAccessDenied) {
      EXPECT_NE(why.find("belongs to user 65534"), std::string::npos) << why;
    }
  }
}

// A file is created only where nothing stands under its name: never
// through a link, never over a stale file.
TEST(DosFileTest, ExclusiveCreationGoesThroughNoLink) {
  ScratchDir dir;
  dir.write("victim", "keep\r\n");
  std::filesystem::create_symlink("victim", dir.path() / "temp");
  DosFile f;
  EXPECT_NE(f.createExclusiveHost("temp"), dosOk);
  EXPECT_EQ(dir.read("victim"), "keep\r\n");
  EXPECT_EQ(dosDeleteHost("temp"), dosOk);  // the link goes, not its target
  EXPECT_EQ(f.createExclusiveHost("temp"), dosOk);
  EXPECT_EQ(f.close(), dosOk);
  EXPECT_EQ(dir.read("victim"), "keep\r\n");
  EXPECT_NE(f.createExclusiveHost("temp"), dosOk);  // a stale file is not reused either
}

// The host paths the trusted look-up makes hold no link; one found in any of
// their parts when the file is used was put there since, and is refused,
// where the directory part would otherwise be followed.
TEST(DosFileTest, HostPathsGoThroughNoLinkInAnyPart) {
  ScratchDir dir;
  dir.write("real/wall", "keep\r\n");
  std::filesystem::create_symlink("real", dir.path() / "linked");
  DosFile f;
  EXPECT_EQ(f.openReadHost("linked/wall"), dosAccessDenied);
  EXPECT_EQ(f.openAppendOrCreateHost("linked/new"), dosAccessDenied);
  EXPECT_EQ(f.createExclusiveHost("linked/temp"), dosAccessDenied);
  EXPECT_EQ(dosRenameHost("real/wall", "linked/moved"), dosAccessDenied);
  EXPECT_EQ(dosDeleteHost("linked/wall"), dosAccessDenied);
  EXPECT_EQ(dir.read("real/wall"), "keep\r\n");
  EXPECT_FALSE(dir.exists("real/new") || dir.exists("real/temp") || dir.exists("real/moved"));
  EXPECT_EQ(f.openReadHost("real/wall"), dosOk);
}

TEST(DosFileTest, SameFileByIdentityOrByNameWhileOneIsMissing) {
  ScratchDir dir;
  dir.write("d/wall", "");
  dir.write("other", "");
  std::filesystem::create_hard_link(dir.path() / "d/wall", dir.path() / "hard");
  struct Case { const char* a; const char* b; bool same; };
  const Case cases[] = {
      {"d/wall", "d/../d/wall", true}, {"d/wall", "hard", true},  {"d/wall", "other", false},
      {"d/lock", "d/LOCK", true},      {"d/lock", "./d/lock", true}, {"d/lock", "lock", false},
      {"d/lock", "d/wall", false},
  };
  for (const Case& c : cases) EXPECT_EQ(dosHostSameFile(c.a, c.b), c.same) << c.a << " " << c.b;
}

namespace {
// Every line of a file as a reader from its start gets them, one readLine
// after the other until the end (an unended last line counts when it holds
// anything).
std::vector<std::string> everyLine(const std::string& name) {
  DosFile f;
  EXPECT_EQ(f.openRead(name), dosOk);
  std::vector<std::string> lines;
  for (;;) {
    std::string line;
    EXPECT_EQ(f.readLine(line), dosOk);
    if (f.atEof() && line.empty()) break;
    lines.push_back(line);
    if (f.atEof()) break;
  }
  return lines;
}

std::vector<std::string> lastOf(std::vector<std::string> lines, std::size_t count) {
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
  return lines;
}
// Files made to trip a text reader up: line ends at the edges of the end,
// Ctrl-Z in odd places, long lines, runs of a mebibyte without a line end
// (across the reader's blocks, and with line feeds that restart the count
// but end no line), and many random mixtures of CR, LF and text.
std::vector<std::string> trickyTexts() {
  const std::string mib(dosLongestUnendedLine, 'x');
  std::vector<std::string> files = {
      "", "a", "a\r\n", "a\r", "\r", "\r\n", "\r\r", "\r\n\r", "a\r\n\r", "a\r\n\r\n", "\r\n\r\n",
      "a\r\r\n\nb", "a\rb\r", "a\nb\r\nc\n", "\n\n\r\n", "a\r\nb\x1a" "c\r\nd\r\n", "a\r\x1a\n", "\x1a" "a\r\n",
      "a\r\n\r\x1a", "a\r\nb\r\nc\r\n\r", std::string(300, 'L') + "\r\nshort\r\n", std::string(4095, 'x') + "\r",
      std::string(4093, 'x') + "\r\n\r", "first\r\n" + mib + "\r\nafter\r\n", "first\r\n" + mib,
      "first\r\n" + mib.substr(1) + "\r\nafter\r\n", mib + "x\r\n", "ab\r\n" + mib + mib + "\r\n",
      "ab\r\n" + mib.substr(10) + "\n" + mib.substr(10) + "\rlast\r\n",
  };
  std::string wall;
  for (int i = 0; i < 3000; ++i) wall += "`%LINE " + std::to_string(i) + "\r\n";
  files.push_back(wall);
  files.push_back(wall + "unended");
  // Random mixtures, some long enough for lines to cross the 64 KiB pieces
  // read from the end.
  uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xffffff; };
  for (int n = 0; n < 60; ++n) {
    std::string f;
    const std::size_t size = n % 10 == 0 ? 200000 : next() % 2000;
    static const char alphabet[] = {'\r', '\n', 'a', 'b', ' '};
    const int breaks = 1 + static_cast<int>(next() % 3);
    while (f.size() < size) {
      const uint32_t r = next();
      f += r % 97 < static_cast<uint32_t>(breaks) ? alphabet[r % 2] : alphabet[2 + r % 3];
    }
    files.push_back(f);
  }
  return files;
}

}  // namespace

// The last lines found from the end are the lines a reader from the start
// ends with, on files made to trip the search up.
TEST(DosFileTest, LastLinesAreTheLinesAReaderFromTheStartEndsWith) {
  ScratchDir dir;
  const std::vector<std::string> files = trickyTexts();
  for (std::size_t i = 0; i < files.size(); ++i) {
    dir.write("f", files[i]);
    const std::vector<std::string> all = everyLine("f");
    for (const std::size_t count : {0u, 1u, 2u, 12u, 13u, 5000u}) {
      DosFile f;
      ASSERT_EQ(f.openRead("f"), dosOk);
      std::vector<std::string> last;
      ASSERT_EQ(f.readLastLines(count, last), dosOk);
      EXPECT_EQ(last, lastOf(all, count)) << "file " << i << " (" << files[i].size() << " bytes), last " << count;
      EXPECT_TRUE(f.atEof());
    }
  }
  // A huge sparse file is read no further than its first mebibyte's run.
  dir.write("huge", "first\r\n");
  std::filesystem::resize_file(dir.path() / "huge", 1ull << 34);
  DosFile f;
  ASSERT_EQ(f.openRead("huge"), dosOk);
  std::vector<std::string> last;
  ASSERT_EQ(f.readLastLines(13, last), dosOk);
  EXPECT_EQ(last, (std::vector<std::string>{"first", std::string(255, '\0')}));
}

// Text runs give the bytes readChar gives one by one, each run ending after
// a line feed or where readChar would stop (a Ctrl-Z, the unended-line
// limit), on the same files.
TEST(DosFileTest, TextRunsAreTheBytesReadOneByOne) {
  ScratchDir dir;
  const std::vector<std::string> files = trickyTexts();
  for (std::size_t i = 0; i < files.size(); ++i) {
    dir.write("f", files[i]);
    std::string byByte;
    {
      DosFile f;
      ASSERT_EQ(f.openRead("f"), dosOk);
      uint8_t b = 0;
      bool got = false;
      for (;;) {
        ASSERT_EQ(f.readChar(b, got), dosOk);
        if (!got) break;
        byByte.push_back(static_cast<char>(b));
      }
    }
    std::string byRun;
    DosFile f;
    ASSERT_EQ(f.openRead("f"), dosOk);
    for (;;) {
      std::string_view run;
      ASSERT_EQ(f.readTextRun(run), dosOk);
      if (run.empty()) break;
      const std::size_t lineFeed = run.find('\n');
      ASSERT_TRUE(lineFeed == std::string_view::npos || lineFeed == run.size() - 1)
          << "file " << i << ": a run goes on past a line feed";
      byRun += run;
    }
    EXPECT_TRUE(f.atEof()) << "file " << i;
    EXPECT_EQ(byRun.size(), byByte.size()) << "file " << i;
    EXPECT_TRUE(byRun == byByte) << "file " << i << " (" << files[i].size() << " bytes)";
  }
}
