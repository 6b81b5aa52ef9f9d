/*
 * Checks a thirteen-line shared wall and its log at two levels: the functions that build lines
 * from plain strings and vectors, and the saves and removals that go through real files in the
 * fixture's directory. The expected texts are written out byte by byte, so any change of padding,
 * colour code or line ending shows up here. Fatal file errors are provoked in a child process, and
 * the parent then inspects the disk. The test with several processes relies on the log as the
 * record of save order and compares the wall against it.
 */
#include "wall/wall_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <sstream>

#include "support/door_fixture.h"

namespace {
// The CR LF after the last line yields no extra entry, so "a\r\n\r\n" gives "a" and one empty
// line, and thirteen ended lines count as thirteen. Text without a final CR LF is kept as a last
// line.
std::vector<std::string> splitDos(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

std::string wallOf(int from, int count) {
  std::string s;
  for (int i = from; i < from + count; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

using WallFileTest = DoorTest;
}  // namespace

// The name part is filled with spaces to 15 characters between the two colour codes. A longer one,
// such as the 17 of "JONATHANBERT X. :", is neither cut nor followed by a space. An empty last
// name leaves a blank where the initial would stand.
TEST_F(WallFileTest, SavedLineHasTheWallFormat) {
  struct Case { const char* first; const char* last; char code; const char* text; std::string expected; };
  const Case cases[] = {
      {"JOHN", "SMITH", '5', "Hello", "`%JOHN S. :      `5Hello"},
      {"JONATHANBERT", "XU", '!', "hi", "`%JONATHANBERT X. :`!hi"},
      {"AL", "", '%', "x", std::string("`%AL  . :") + std::string(8, ' ') + "`%x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wallLineFor(c.first, c.last, c.code, c.text), c.expected) << c.first;
  }
  // 2 for the first code, 15 for the padded name, 2 for the second code and 5 for "Hello".
  EXPECT_EQ(wallLineFor("JOHN", "SMITH", '5', "Hello").size(), 24u);
}

TEST_F(WallFileTest, LogEntryPadsTheNameTo25AndOneSpace) {
  const auto entry = wallLogEntryFor("AL", "B", "whole typed line");
  ASSERT_EQ(entry.size(), 3u);
  // "AL B" has 4 characters, so 21 spaces reach 25 and one more follows.
  EXPECT_EQ(entry[0], "AL B" + std::string(22, ' '));
  EXPECT_EQ(entry[1], "whole typed line");
  EXPECT_EQ(entry[2], "");
  // This name has 27 characters, already past 25: it is not shortened and still gets its one
  // space.
  EXPECT_EQ(wallLogEntryFor("ABCDEFGHIJKLMNOP", "QRSTUVWXYZ", "")[0], "ABCDEFGHIJKLMNOP QRSTUVWXYZ ");
}

TEST_F(WallFileTest, TrimKeepsTheNewestLinesAtTheBottom) {
  auto make = [](int n) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i) v.push_back("L" + std::to_string(i));
    return v;
  };
  // For a wall shorter than 13, firstFilled is 13 minus the number of lines: 6 lines begin at
  // index 7.
  struct Case { int lines; std::size_t firstFilled; std::string top; std::string bottom; };
  const Case cases[] = {
      {1, 12, "", "L1"},      // an empty wall and one save: the new line shows
      {6, 7, "", "L6"},       // a short wall is filled with empty lines on top
      {14, 0, "L2", "L14"},   // the normal case: the oldest line drops off
      {20, 0, "L8", "L20"},   // a wall the sysop left too long: the newest 13
  };
  for (const Case& c : cases) {
    const auto wall = trimmedWall(make(c.lines));
    ASSERT_EQ(wall.size(), 13u) << c.lines;
    EXPECT_EQ(wall.front(), c.top) << c.lines;
    EXPECT_EQ(wall.back(), c.bottom) << c.lines;
    for (std::size_t i = 0; i < c.firstFilled; ++i) EXPECT_EQ(wall[i], "") << c.lines;
    // Together with the loop above, this fixes the exact border between filler and text.
    EXPECT_NE(wall[c.firstFilled], "") << c.lines;
  }
}

TEST_F(WallFileTest, SaveAppendsTheLogAndReplacesTheWall) {
  dir.write("scrawlmk.dat", wallOf(1, 13));
  dir.write("scrawlmk.log", "");
  // The wall gets only the first 64 characters while the log must keep all 100, so mixing up the
  // two text arguments would fail here.
  const std::string typed = std::string(100, 'y');
  saveWallLine("JOHN", "SMITH", '5', typed.substr(0, 64), typed);
  const auto wall = splitDos(dir.read("scrawlmk.dat"));
  ASSERT_EQ(wall.size(), 13u);
  EXPECT_EQ(wall.front(), "line 2");
  EXPECT_EQ(wall.back(), "`%JOHN S. :      `5" + std::string(64, 'y'));
  EXPECT_EQ(dir.read("scrawlmk.log"), "JOHN SMITH" + std::string(16, ' ') + "\r\n" + typed + "\r\n\r\n");
  EXPECT_FALSE(dir.exists("tempfile.dat"));
}

TEST_F(WallFileTest, SaveOnAnEmptyOrLongWallKeepsTheNewLine) {
  // aboveNew is the line at index 11, directly over the saved one. From 20 lines, 9 to 20 stay and
  // the new line makes 13.
  struct Case { std::string start; std::string top; std::string aboveNew; };
  const Case cases[] = {
      {std::string(), "", ""},
      {wallOf(1, 20), "line 9", "line 20"},  // the newest 12 stay
      {std::string("a\r\nb\r\n\x1a") + wallOf(1, 20), "", "b"},  // Ctrl-Z ends the wall
  };
  for (const Case& c : cases) {
    dir.write("scrawlmk.dat", c.start);
    dir.write("scrawlmk.log", "");
    saveWallLine("AL", "B", '1', "new", "new");
    const auto wall = splitDos(dir.read("scrawlmk.dat"));
    ASSERT_EQ(wall.size(), 13u);
    EXPECT_EQ(wall.front(), c.top);
    EXPECT_EQ(wall[11], c.aboveNew);
    EXPECT_EQ(wall.back(), "`%AL B. :        `1new");
  }
}

// The log is deliberately not created: a save must report its absence rather than make a new one,
// and must do so before the wall changes.
TEST_F(WallFileTest, MissingLogEndsWithError2AndLeavesTheWall) {
  dir.write("scrawlmk.dat", wallOf(1, 13));
  EXPECT_EXIT(saveWallLine("AL", "B", '1', "x", "x"), ::testing::ExitedWithCode(2), "scrawlmk.log");
  EXPECT_EQ(dir.read("scrawlmk.dat"), wallOf(1, 13));
  EXPECT_FALSE(dir.exists("tempfile.dat"));
}

TEST_F(WallFileTest, MissingWallEndsWithError2) {
  // With the log present, the missing wall is the only possible cause of the error.
  dir.write("scrawlmk.log", "");
  EXPECT_EXIT(openWallForAppend(), ::testing::ExitedWithCode(2), "scrawlmk.dat");
  EXPECT_EXIT(openWallForReading(), ::testing::ExitedWithCode(2), "scrawlmk.dat");
}

TEST_F(WallFileTest, NodesSavingAtOnceLoseNoLine) {
  dir.write("scrawlmk.dat", wallOf(1, 13));
  dir.write("scrawlmk.log", "");
  constexpr int processes = 8;
  constexpr int savesEach = 10;
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    const pid_t pid = ::fork();
    // The child must leave through _exit inside this branch. Otherwise it would go on to fork
    // children of its own and run the parent's checks and the fixture's clean-up.
    if (pid == 0) {
      for (int i = 0; i < savesEach; ++i) {
        const std::string text = "node" + std::to_string(p) + "-" + std::to_string(i);
        saveWallLine("NODE", std::to_string(p), '3', text, text);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto log = splitDos(dir.read("scrawlmk.log"));
  // 8 processes with 10 saves of 3 log lines each make 240 lines.
  ASSERT_EQ(log.size(), static_cast<std::size_t>(processes * savesEach * 3));
  std::set<std::string> typed;
  // The typed text is the second line of each entry, hence indexes 1, 4, 7 and so on. As every
  // text is unique, a lost or repeated save would make the set smaller than 80.
  for (std::size_t i = 1; i < log.size(); i += 3) {
    typed.insert(log[i]);
    EXPECT_EQ(log[i + 1], "");
  }
  EXPECT_EQ(typed.size(), static_cast<std::size_t>(processes * savesEach));
  // The saves were serialised: the wall is the last 13 log entries, in order.
  const auto wall = splitDos(dir.read("scrawlmk.dat"));
  ASSERT_EQ(wall.size(), 13u);
  for (int k = 0; k < 13; ++k) {
    // With 240 log lines, k = 0 reads index 202 and k = 12 reads index 238, the text of the last
    // entry. The 80 saves have pushed out all the starting lines.
    const std::string& entry = log[log.size() - 3 * (13 - k) + 1];
    EXPECT_NE(wall[k].find("`3" + entry), std::string::npos) << wall[k] << " vs " << entry;
  }
  EXPECT_FALSE(dir.exists("tempfile.dat"));
}

TEST_F(WallFileTest, RemovingALineKeepsThirteenWithAnEmptyOneAtTheTop) {
  auto numbered = [](int from, int count) {
    std::vector<std::string> lines;
    for (int i = from; i < from + count; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
  };
  // Takes the vector by value, so the caller's list is not altered.
  auto with = [](std::vector<std::string> lines, std::size_t at, std::string line) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    return lines;
  };
  std::vector<std::string> noTop = numbered(2, 12);
  std::vector<std::string> noMiddle = numbered(1, 6);
  const std::vector<std::string> after7 = numbered(8, 6);
  noMiddle.insert(noMiddle.end(), after7.begin(), after7.end());
  struct Case { const char* what; std::vector<std::string> wall; int n; std::vector<std::string> expected; };
  const Case cases[] = {
      {"the top line", numbered(1, 13), 1, with(noTop, 0, "")},
      {"the bottom line", numbered(1, 13), 13, with(numbered(1, 12), 0, "")},
      {"a middle line", numbered(1, 13), 7, with(noMiddle, 0, "")},
      // Callers see a short wall's lines at the top, empty ones below them;
      // lines past the 13th are not shown and go with the change.
      {"from a short wall", numbered(1, 5), 2, {"", "line 1", "line 3", "line 4", "line 5"}},
      {"from a long wall", numbered(1, 15), 13, with(numbered(1, 12), 0, "")},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected = c.expected;
    // Only the short wall needs this: its five expected entries are followed by eight empty ones.
    expected.resize(13);
    EXPECT_EQ(wallWithout(c.wall, c.n), expected) << c.what;
  }
}

TEST_F(WallFileTest, ARemovalReplacesTheWallUnderTheLockAndLeavesTheLog) {
  dir.write("scrawlmk.dat", wallOf(1, 13));
  dir.write("scrawlmk.log", dosLines({"ANN B", "a line", ""}));
  std::vector<std::string> seen;
  // The change callback edits the lines in place, so the result of wallWithout has to be assigned
  // back after the move.
  changeWall(WallChange{.change = [](std::vector<std::string>& lines) { lines = wallWithout(std::move(lines), 3); },
                        .replaced = [&](const std::vector<std::string>& newWall) { seen = newWall; }});
  const std::vector<std::string> wall = splitDos(dir.read("scrawlmk.dat"));
  ASSERT_EQ(wall.size(), 13u);
  EXPECT_EQ(wall[0], "");
  EXPECT_EQ(wall[2], "line 2");
  EXPECT_EQ(wall[3], "line 4");
  // As seen starts empty, this also proves that the replaced callback ran and was given the same
  // lines that reached the disk.
  EXPECT_EQ(seen, wall);
  EXPECT_EQ(dir.read("scrawlmk.log"), dosLines({"ANN B", "a line", ""}));
  EXPECT_FALSE(dir.exists("tempfile.dat"));
}
