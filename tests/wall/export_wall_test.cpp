#include "wall/export_wall.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "config/control_file.h"
#include "door/report.h"
#include "platform/setup/sysop_report.h"
#include "support/door_fixture.h"
#include "wall/wall_file.h"

namespace {
const WallPage page{"Caf\x82 <Bar> & Grill", "2026-12-22 08:15 UTC"};

class ExportWallTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    // Line 2 sets no colour of its own: it carries on in line 1's last one.
    // Line 3 holds CP437 box drawing, markup characters and a stray accent;
    // line 4 control bytes that a viewer of .ans files would act on.
    dir.write("scrawlmk.dat", dosLines({"`%ANN B. :       `4red text", "still red",
                                        std::string("`9\xc9\xcd\xbb <b>&`x"), std::string("a\x1b[2Jb\x0c\x01")}));
  }
};
}  // namespace

TEST_F(ExportWallTest, TextIsTheWallAsShownInUtf8) {
  EXPECT_EQ(exportWall(WallExportFormat::text, page),
            "ANN B. :       red text\nstill red\n\u2554\u2550\u2557 <b>&`x\na\u2190[2Jb\u2640\u263a\n" +
                std::string(9, '\n'));
}

TEST_F(ExportWallTest, JsonGivesEachRunItsColour) {
  const std::string json = exportWall(WallExportFormat::json, page);
  EXPECT_NE(json.find("{\"text\": \"ANN B. :       \", \"color\": 15, \"name\": \"white\", \"rgb\": \"#ffffff\"}"),
            std::string::npos);
  EXPECT_NE(json.find("{\"text\": \"still red\", \"color\": 4, \"name\": \"red\", \"rgb\": \"#aa0000\"}"),
            std::string::npos);
  EXPECT_NE(json.find("\"color\": 9, \"name\": \"light blue\""), std::string::npos);
}

TEST_F(ExportWallTest, HtmlEscapesWhatCallersTypedAndNamesTheBoard) {
  const std::string html = exportWall(WallExportFormat::html, page);
  EXPECT_NE(html.find("<span class=\"c9\">\u2554\u2550\u2557 &lt;b&gt;&amp;`x</span>"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_NE(html.find(".c4 { color: #aa0000; }"), std::string::npos);
  // The board's name is CP437 like every text of the door, and may hold
  // markup characters too.
  EXPECT_NE(html.find("<title>Caf\u00e9 &lt;Bar&gt; &amp; Grill: the wall</title>"), std::string::npos);
  EXPECT_NE(html.find("<h1>Caf\u00e9 &lt;Bar&gt; &amp; Grill</h1>"), std::string::npos);
  EXPECT_NE(html.find("Made 2026-12-22 08:15 UTC"), std::string::npos);
  EXPECT_NE(html.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
            std::string::npos);
}

TEST_F(ExportWallTest, AnsiIsCodePage437AndAnsiUtf8IsForTerminals) {
  const std::string ansi = exportWall(WallExportFormat::ansi, page);
  const std::string utf8 = exportWall(WallExportFormat::ansiUtf8, page);
  const std::string firstLine = "\x1b[0;1;37mANN B. :       \x1b[0;31mred text\x1b[0m";
  EXPECT_EQ(ansi.substr(0, firstLine.size() + 2), firstLine + "\r\n");
  EXPECT_EQ(utf8.substr(0, firstLine.size() + 1), firstLine + "\n");
  // The box drawing stays three bytes of code page 437.
  EXPECT_NE(ansi.find("\x1b[0;1;34m\xc9\xcd\xbb <b>&`x\x1b[0m\r\n"), std::string::npos);
  EXPECT_NE(utf8.find("\x1b[0;1;34m\u2554\u2550\u2557 <b>&`x\x1b[0m\n"), std::string::npos);
  // ESC and a form feed from the wall cannot act in a viewer; a glyph
  // such as the smiley (1) stays.
  EXPECT_NE(ansi.find("a.[2Jb.\x01\x1b[0m\r\n"), std::string::npos);
  EXPECT_EQ(ansi.find('\n'), ansi.find("\r\n") + 1);
}

TEST(ExportFormatTest, NamesAreExact) {
  struct Case { const char* name; bool known; WallExportFormat format; };
  const Case cases[] = {{"json", true, WallExportFormat::json},     {"ansi", true, WallExportFormat::ansi},
                        {"ansi-utf8", true, WallExportFormat::ansiUtf8}, {"HTML", false, {}},
                        {"", false, {}},                            {"ansi-", false, {}}};
  for (const Case& c : cases) {
    WallExportFormat f = WallExportFormat::text;
    EXPECT_EQ(wallExportFormatFromName(c.name, f), c.known) << c.name;
    if (c.known) {
      EXPECT_EQ(f, c.format) << c.name;
    }
  }
}

namespace {
class LiveExportTest : public ExportWallTest {
 protected:
  std::vector<std::string> wall() {
    std::vector<std::string> lines(wallLines, "`4x");
    lines[12] = "`%newest";
    return lines;
  }
  void TearDown() override {
    platformSetReportNodeSource(nullptr);
    ExportWallTest::TearDown();
  }
  std::string exported(const std::vector<ExportLine>& targets) {
    platformSetReportNodeSource([]() -> uint8_t { return 3; });
    ::testing::internal::CaptureStderr();
    writeWallExports(targets, wall(), page);
    return ::testing::internal::GetCapturedStderr();
  }
};
}  // namespace

TEST_F(LiveExportTest, EachTargetGetsItsFormatWholeAndKeepsItsPermissions) {
  dir.write("www/wall.html", "old page");
  ::chmod((dir.path() / "www/wall.html").c_str(), 0644);
  const std::string abs = (dir.path() / "wall.ans").string();
  EXPECT_EQ(exported({{"HTML", "www/wall.html"}, {"ANSI", abs}, {"ANSI-UTF8", "wall.txt"}}), "");
  EXPECT_EQ(dir.read("www/wall.html"), exportWallLines(WallExportFormat::html, wall(), page));
  EXPECT_EQ(dir.read("wall.ans"), exportWallLines(WallExportFormat::ansi, wall(), page));
  EXPECT_EQ(dir.read("wall.txt"), exportWallLines(WallExportFormat::ansiUtf8, wall(), page));
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "www/wall.html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Nothing is left beside the pages.
  EXPECT_FALSE(dir.exists("www/.wall.html.tmp"));
  EXPECT_FALSE(dir.exists(".wall.ans.tmp"));
}

TEST_F(LiveExportTest, ATargetThatCannotBeWrittenIsReportedAndTheOthersStillAre) {
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.html").c_str(), 0644), 0);
  // Someone's link where the temporary file goes: neither followed nor
  // written through; the export replaces the link's name, not its target.
  dir.write("secret", "keep");
  std::filesystem::create_symlink(dir.path() / "secret", dir.path() / ".link.txt.tmp");
  // A link at the page's own place to what is no regular file is refused.
  std::filesystem::create_symlink("/dev/null", dir.path() / "page.txt");
  const std::string err = exported({{"HTML", "fifo.html"}, {"PDF", "wall.pdf"}, {"HTML", "missing/wall.html"},
                                    {"TEXT", "link.txt"}, {"TEXT", "page.txt"}});
  EXPECT_NE(err.find("scrawlmark: node 3: export of the wall to fifo.html failed: not a regular file"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("scrawlmark: node 3: export of the wall to wall.pdf failed: unknown format PDF"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("export of the wall to missing/wall.html failed: "), std::string::npos) << err;
  EXPECT_NE(err.find("export of the wall to page.txt failed: not a regular file"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 4) << err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "page.txt"));
  EXPECT_EQ(dir.read("secret"), "keep");
  EXPECT_EQ(dir.read("link.txt"), exportWallLines(WallExportFormat::text, wall(), page));
  EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "fifo.html"));
}

// Links on the way to a page, in any part of its path, are followed only
// when the door's user, root or the owner of the directory holding them
// put them there; and no page replaces one of the door's own files.
TEST_F(LiveExportTest, ExportsFollowOnlyTrustedLinksAndNeverReplaceTheDoorsOwnFiles) {
  dir.write("scrawlmk.log", "the log\r\n");
  dir.write("ansi.dat", "1screen\r\n");
  dir.write("Scrawlmk.ctl", "EXPORT TEXT scrawlmk.log\r\n");
  Text<70> bbsName;
  std::vector<ExportLine> fromFile;
  ASSERT_TRUE(readSysopSettings("Scrawlmk.ctl", bbsName, fromFile));
  dir.write("www/keep", "");
  dir.write("theirs/keep", "");
  std::filesystem::create_symlink("www", dir.path() / "site");
  std::filesystem::create_symlink("www/real.txt", dir.path() / "mine.txt");
  dir.write("www/real.txt", "old page");
  const bool root = ::geteuid() == 0;
  if (root) {
    std::filesystem::create_symlink("theirs", dir.path() / "logs");
    ASSERT_EQ(::lchown((dir.path() / "logs").c_str(), 65534, 65534), 0);
  }
  const std::string own[] = {"scrawlmk.log", "SCRAWLMK.DAT", "./ansi.dat", "Scrawlmk.ctl", "scrawlmk.lck",
                             "tempfile.dat", "www/../scrawlmk.log"};
  std::vector<ExportLine> targets = {{"TEXT", "site/wall.txt"}, {"TEXT", "mine.txt"}};
  for (const std::string& name : own) targets.push_back({"TEXT", name});
  if (root) targets.push_back({"TEXT", "logs/wall.txt"});
  const std::string before = dir.read("scrawlmk.dat");
  const std::string err = exported(targets);
  for (const std::string& name : own) {
    EXPECT_NE(err.find("export of the wall to " + name + " failed: that is the door's own file"), std::string::npos)
        << name << "\n" << err;
  }
  EXPECT_EQ(dir.read("scrawlmk.log"), "the log\r\n");
  EXPECT_EQ(dir.read("scrawlmk.dat"), before);
  EXPECT_EQ(dir.read("ansi.dat"), "1screen\r\n");
  EXPECT_FALSE(dir.exists("scrawlmk.lck") || dir.exists("tempfile.dat"));
  // The sysop's links: through a directory link, and a link to the page
  // itself, which stays while the real file takes the page.
  const std::string text = exportWallLines(WallExportFormat::text, wall(), page);
  EXPECT_EQ(dir.read("www/wall.txt"), text);
  EXPECT_EQ(dir.read("www/real.txt"), text);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "mine.txt"));
  if (!root) GTEST_SKIP() << "another user's link needs root to make";
  EXPECT_NE(err.find("export of the wall to logs/wall.txt failed: logs/wall.txt: the link logs belongs to user 65534"),
            std::string::npos)
      << err;
  EXPECT_FALSE(dir.exists("theirs/wall.txt") || dir.exists("theirs/.wall.txt.tmp"));
}

TEST_F(LiveExportTest, ASaveRewritesTheExportsUnderItsLockAndAFailedOneDoesNotFailIt) {
  dir.write("scrawlmk.log", "");
  door.nodeNumber = 2;
  platformSetReportNodeSource(doorReportNode);
  door.exports = {{"TEXT", "wall.txt"}, {"TEXT", "nowhere/wall.txt"}};
  ::testing::internal::CaptureStderr();
  saveWallLine("JOHN", "SMITH", '5', "Hello", "Hello");
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string text = dir.read("wall.txt");
  EXPECT_EQ(text.substr(text.size() - 22), "\nJOHN S. :      Hello\n") << text;
  EXPECT_NE(err.find("scrawlmark: node 2: export of the wall to nowhere/wall.txt failed"), std::string::npos);
  EXPECT_NE(dir.read("scrawlmk.log").find("Hello"), std::string::npos);
}
