// The display adapter kind, the cell height and the cursor shapes that
// follow from what the video BIOS answers.
#include "console/video_adapter.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/terminal/screen.h"
#include "platform/bios/video_bios.h"

// Sets up a simulated machine through the video BIOS configuration, then checks the adapter kind
// and cell height derived from it and the cursor shape that reaches the screen model. The
// configuration is global, so TearDown puts the default back for whatever test runs next. SetUp
// resets the screen and installs the video BIOS before a test chooses its machine.
class VideoAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platformScreen().reset();
    platformVideoBiosInstall();
  }
  void TearDown() override { platformSetVideoBiosConfig(VideoBiosConfig{}); }
};

// With the EGA BIOS off, the equipment word has to decide the kind. The default font height of 16
// matches none of the heights expected for these machines, 14 or 8, so a height wrongly taken from
// it would fail.
static VideoBiosConfig noEgaWithEquipment(uint16_t videoBits, uint8_t fontHeight = 16) {
  VideoBiosConfig c;
  c.egaBios = false;
  c.fontHeight = fontHeight;  // never asked for without an EGA BIOS
  c.equipmentWord = static_cast<uint16_t>(0x0403 | videoBits);
  return c;
}

// The cursor lines count from 0 and are the last two of the cell: height 16 gives 14 and 15,
// height 8 gives 6 and 7.
struct AdapterCase {
  const char* name;
  VideoBiosConfig config;
  bool ega;
  uint8_t kind;
  uint16_t cellHeight;
  uint8_t start, end;
};

TEST_F(VideoAdapterTest, CursorLinesFollowTheAdapterAndFont) {
  // Without an EGA BIOS, only the monochrome equipment bits give a monochrome adapter; the other
  // settings, the EGA one included, count as CGA with 8 lines.
  const std::vector<AdapterCase> cases = {
      {"VGA, 16-line font", platformVideoVga(16), true, videoEgaVgaColor, 16, 14, 15},
      {"VGA in 50-line mode", platformVideoVga(8), true, videoEgaVgaColor, 8, 6, 7},
      {"EGA colour, 14-line font", platformVideoEgaColor(14), true, videoEgaVgaColor, 14, 12, 13},
      {"EGA colour in 43-line mode", platformVideoEgaColor(8), true, videoEgaVgaColor, 8, 6, 7},
      {"EGA on a monochrome display", platformVideoEgaMono(14), true, videoEgaVgaMono, 14, 12, 13},
      {"VGA on a monochrome display", platformVideoEgaMono(16), true, videoEgaVgaMono, 16, 14, 15},
      {"monochrome adapter", platformVideoMonochromeAdapter(), false, videoMonochrome, 14, 12, 13},
      {"CGA", platformVideoCga(), false, videoCga, 8, 6, 7},
      {"no EGA, equipment says monochrome", noEgaWithEquipment(equipmentVideoMono80), false, videoMonochrome, 14, 12, 13},
      {"no EGA, equipment says 80-column colour", noEgaWithEquipment(equipmentVideoColor80), false, videoCga, 8, 6, 7},
      {"no EGA, equipment says 40-column colour", noEgaWithEquipment(equipmentVideoColor40), false, videoCga, 8, 6, 7},
      {"no EGA, equipment says EGA", noEgaWithEquipment(equipmentVideoEgaVga), false, videoCga, 8, 6, 7},
  };
  // One pass through all machines: a value kept from an earlier call would
  // show up as a wrong line in a later row.
  for (const AdapterCase& c : cases) {
    platformSetVideoBiosConfig(c.config);
    EXPECT_EQ(egaPresent(), c.ega) << c.name;
    EXPECT_EQ(videoAdapterKind(), c.kind) << c.name;
    EXPECT_EQ(charCellHeight(), c.cellHeight) << c.name;

    // Starting from a visible shape that no row expects means both hiding and showing must really
    // change it.
    platformScreen().setCursorShape(0, 7);  // a block cursor before
    hideCursor();
    EXPECT_FALSE(platformScreen().cursorVisible()) << c.name;
    // Bit 5 of the start line is the BIOS convention for switching the cursor off.
    EXPECT_EQ(platformScreen().cursorStart(), 0x20) << c.name;
    // Called while the cursor is hidden, so it must bring back visibility as well as the lines.
    showNormalCursor();
    EXPECT_TRUE(platformScreen().cursorVisible()) << c.name;
    EXPECT_EQ(platformScreen().cursorStart(), c.start) << c.name;
    EXPECT_EQ(platformScreen().cursorEnd(), c.end) << c.name;
  }
}

TEST_F(VideoAdapterTest, TheDefaultMachineIsAVgaWithA16LineFont) {
  platformSetVideoBiosConfig(VideoBiosConfig{});
  EXPECT_EQ(videoAdapterKind(), videoEgaVgaColor);
  showNormalCursor();
  EXPECT_EQ(platformScreen().cursorStart(), 14);
  EXPECT_EQ(platformScreen().cursorEnd(), 15);
}
