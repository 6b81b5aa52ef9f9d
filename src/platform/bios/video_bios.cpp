/*
 * Answers the video BIOS and equipment list interrupts for a configurable machine. Mode and cursor
 * calls act on the shared screen model, while questions about the adapter are answered from one
 * stored configuration. The preset functions only build a configuration; it takes effect once
 * passed to platformSetVideoBiosConfig, and the handlers read it afresh at each interrupt.
 */
#include "platform/bios/video_bios.h"

#include "platform/bios/registers.h"
#include "platform/terminal/screen.h"

static constexpr uint16_t equipmentVideoMask = 0x30;
// The mode bits are cleared (0423h becomes 0403h) so that a preset can OR in its own: 0423h for
// colour, 0433h for monochrome.
static constexpr uint16_t equipmentBase = 0x0423 & ~equipmentVideoMask;

static VideoBiosConfig& config() {
  static VideoBiosConfig current;
  return current;
}

VideoBiosConfig platformVideoVga(uint8_t fontHeight) {
  VideoBiosConfig c;
  c.fontHeight = fontHeight;
  c.equipmentWord = equipmentBase | equipmentVideoColor80;
  return c;
}

VideoBiosConfig platformVideoEgaColor(uint8_t fontHeight) { return platformVideoVga(fontHeight); }

VideoBiosConfig platformVideoEgaMono(uint8_t fontHeight) {
  VideoBiosConfig c;
  c.monoDisplay = true;
  c.fontHeight = fontHeight;
  c.equipmentWord = equipmentBase | equipmentVideoMono80;
  return c;
}

// With egaBios off, the font and EGA calls go unanswered, so a program can't read the height 14
// through them; the equipment word 0433h still tells it the display is monochrome.
VideoBiosConfig platformVideoMonochromeAdapter() {
  VideoBiosConfig c;
  c.egaBios = false;
  c.monoDisplay = true;
  c.fontHeight = 14;
  c.equipmentWord = equipmentBase | equipmentVideoMono80;
  return c;
}

VideoBiosConfig platformVideoCga() {
  VideoBiosConfig c;
  c.egaBios = false;
  c.fontHeight = 8;
  c.equipmentWord = equipmentBase | equipmentVideoColor80;
  return c;
}

void platformSetVideoBiosConfig(const VideoBiosConfig& c) { config() = c; }

const VideoBiosConfig& platformVideoBiosConfig() { return config(); }

static void videoInterrupt(CpuRegisters& regs) {
  const VideoBiosConfig& c = config();
  ScreenModel& screen = platformScreen();
  switch (regs.ah()) {
    case 0x00:
      // Bit 7 is masked off, so AL 83h sets mode 3.
      screen.setVideoMode(regs.al() & 0x7F);
      break;
    case 0x01:
      screen.setCursorShape(regs.ch(), regs.cl());
      break;
    case 0x0F:
      regs.setAl(static_cast<uint8_t>(screen.videoMode()));
      regs.setAh(ScreenModel::columns);
      regs.setBh(0);
      break;
    case 0x11:
      // Character generator: only the font information is answered.
      if (c.egaBios && regs.al() == 0x30) {
        regs.cx = c.fontHeight;
      }
      break;
    case 0x12:
      // A BIOS without this function leaves BX alone, which is how callers
      // tell that no EGA or VGA is there.
      if (c.egaBios && regs.bl() == 0x10) {
        // BL returns 3 in place of the 10h it came with, so even on a colour display, where BH is
        // 0, the caller sees BX change.
        regs.setBh(c.monoDisplay ? 1 : 0);
        regs.setBl(3);  // 256 KB
        regs.setCh(0);
        regs.setCl(c.monoDisplay ? 0x0B : 0x09);
      }
      break;
    default:
      break;
  }
}

static void equipmentInterrupt(CpuRegisters& regs) { regs.ax = config().equipmentWord; }

void platformVideoBiosInstall() {
  platformSetSoftwareInterrupt(0x10, videoInterrupt);
  platformSetSoftwareInterrupt(0x11, equipmentInterrupt);
}
