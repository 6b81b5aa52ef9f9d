// Text drop files written with LF line ends, as BBS software on Linux may
// write them: every text reader reads them as it reads CR LF files.
#include <string>
#include <vector>

#include "config_test_support.h"

namespace {
struct ReaderCase {
  uint8_t bbsType;
  std::string fileName;
  std::vector<std::string> lines;  // line n at index n - 1; the name is JOHN SMITH
};

std::vector<std::string> linesWith(std::initializer_list<std::pair<int, std::string>> set) {
  std::vector<std::string> lines;
  for (const auto& [n, text] : set) lines = withLine(lines, n, text);
  return lines;
}

const std::vector<ReaderCase>& readerCases() {
  static const std::vector<ReaderCase> cases = {
      {11, "DOOR.SYS", linesWith({{1, "COM2:"}, {5, "38400"}, {10, "JOHN SMITH"}, {15, "100"}, {19, "30"},
                                  {20, "GR"}})},
      {7, "DORINFO1.DEF", linesWith({{4, "COM2"}, {5, "38400 BAUD,N,8,1"}, {7, "JOHN"}, {8, "SMITH"}, {10, "1"},
                                     {11, "100"}, {12, "30"}})},
      {5, "chain.txt", linesWith({{2, "JOHN SMITH"}, {11, "100"}, {14, "1"}, {15, "1"}, {16, "1800.00"},
                                  {20, "38400"}, {21, "2"}, {22, "Test BBS"}, {23, "Sys Op"}})},
      {8, "info.bbs", linesWith({{1, "JOHN SMITH"}, {2, "38400"}, {3, "2"}, {4, "100"}, {5, "FALSE"},
                                 {7, "30"}, {8, "TRUE"}, {9, ""}})},
      {9, "callinfo.bbs", linesWith({{1, "JOHN SMITH"}, {4, "100"}, {5, "30"}, {6, "COLOR"}, {28, "REMOTE"},
                                     {29, "COM2"}, {31, "38400"}})},
      {12, "SFDOORS.DAT", linesWith({{2, "JOHN SMITH"}, {5, "38400"}, {6, "2"}, {7, "30"}, {10, "TRUE"},
                                     {11, "100"}})},
      {13, "JUMPER.DAT", linesWith({{5, "JOHN"}, {6, "SMITH"}, {8, "30"}, {9, "2"}, {10, "38400"},
                                    {15, "TRUE"}, {16, "TRUE"}})},
      {14, "TRIBBS.SYS", linesWith({{2, "JOHN SMITH"}, {6, "Y"}, {7, "30"}, {11, "3"}, {12, "2"},
                                    {13, "38400"}, {14, "38400"}})},
      {16, "door32.sys", linesWith({{1, "0"}, {2, "0"}, {3, "38400"}, {6, "JOHN SMITH"}, {8, "100"},
                                    {9, "30"}, {10, "1"}, {11, "3"}})},
  };
  return cases;
}

// Every field a reader may set, in one text.
std::string everything(const DropStore& s) {
  return userName(s) + " " + portAndMode(s) + " " + speed(s) + " g" + graphics(s) + " m" + minutes(s) + " s" +
         security(s) + " " + untouched(s);
}

class UnixLineEndsTest : public DropReaderTest {
 protected:
  std::string readWith(const ReaderCase& c, const std::string& lineEnd, bool ctrlZ) {
    std::string bytes;
    for (const std::string& line : c.lines) bytes += line + lineEnd;
    if (ctrlZ) bytes += '\x1a';
    writeFile(c.fileName, bytes);
    DropStore s;
    s.read(c.bbsType);
    return everything(s);
  }
};
}  // namespace

TEST_F(UnixLineEndsTest, EveryTextReaderReadsLineFeedsAsLineEnds) {
  for (const ReaderCase& c : readerCases()) {
    SCOPED_TRACE(c.fileName);
    const std::string dos = readWith(c, "\r\n", true);
    ASSERT_EQ(dos.substr(0, dos.find(' ')), "JOHN|SMITH");
    EXPECT_EQ(readWith(c, "\n", false), dos);
    EXPECT_EQ(readWith(c, "\n", true), dos);
  }
}

TEST_F(UnixLineEndsTest, LineEndsMayBeMixedAndBlankLinesStillCount) {
  // Line 10 of DOOR.SYS is the name: blank LF-only lines before it count as
  // lines, and a CR LF among LF lines is one line end, not two.
  std::string bytes = "COM2:\n\n\n\n38400\r\n\n\n\n\nJOHN SMITH\n";
  writeFile("DOOR.SYS", bytes);
  DropStore s;
  s.read(11);
  EXPECT_EQ(userName(s), "JOHN|SMITH");
  EXPECT_EQ(portAndMode(s), "2 remote");
  EXPECT_EQ(speed(s), "38400");
}
