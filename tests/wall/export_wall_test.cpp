#include "wall/export_wall.h"

#include <gtest/gtest.h>

#include "support/door_fixture.h"

namespace {
class ExportWallTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    // Line 2 sets no colour of its own: it carries on in line 1's last one.
    // Line 3 holds CP437 box drawing, markup characters and a stray accent.
    dir.write("scrawlmk.dat", dosLines({"`%ANN B. :       `4red text", "still red", std::string("`9\xc9\xcd\xbb <b>&`x")}));
  }
};
}  // namespace

TEST_F(ExportWallTest, TextIsTheWallAsShownInUtf8) {
  EXPECT_EQ(exportWall(WallExportFormat::text),
            "ANN B. :       red text\nstill red\n\u2554\u2550\u2557 <b>&`x\n" + std::string(10, '\n'));
}

TEST_F(ExportWallTest, JsonGivesEachRunItsColour) {
  const std::string json = exportWall(WallExportFormat::json);
  EXPECT_NE(json.find("{\"text\": \"ANN B. :       \", \"color\": 15, \"name\": \"white\", \"rgb\": \"#ffffff\"}"),
            std::string::npos);
  EXPECT_NE(json.find("{\"text\": \"still red\", \"color\": 4, \"name\": \"red\", \"rgb\": \"#aa0000\"}"),
            std::string::npos);
  EXPECT_NE(json.find("\"color\": 9, \"name\": \"light blue\""), std::string::npos);
}

TEST_F(ExportWallTest, HtmlEscapesWhatCallersTyped) {
  const std::string html = exportWall(WallExportFormat::html);
  EXPECT_NE(html.find("<span class=\"c9\">\u2554\u2550\u2557 &lt;b&gt;&amp;`x</span>"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_NE(html.find(".c4 { color: #aa0000; }"), std::string::npos);
}

TEST_F(ExportWallTest, AnsiUsesTheDoorsColourDigits) {
  const std::string ansi = exportWall(WallExportFormat::ansi);
  EXPECT_EQ(ansi.substr(0, 39), "\x1b[0;1;37mANN B. :       \x1b[0;31mred text");
}

TEST(ExportFormatTest, NamesAreExact) {
  WallExportFormat f = WallExportFormat::text;
  EXPECT_TRUE(wallExportFormatFromName("json", f));
  EXPECT_EQ(f, WallExportFormat::json);
  EXPECT_FALSE(wallExportFormatFromName("HTML", f));
  EXPECT_FALSE(wallExportFormatFromName("", f));
}
