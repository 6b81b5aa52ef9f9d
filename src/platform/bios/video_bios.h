#pragma once
// The video BIOS (interrupt 10h) and the BIOS equipment list (interrupt 11h),
// answered for the local screen model. Functions answered:
//   AH=00h        set video mode AL (bit 7, keep the screen, is ignored)
//   AH=01h        set cursor shape: CH start line, CL end line
//   AH=0Fh        get video mode: AL mode, AH columns, BH page
//   AH=12h BL=10h EGA information: BH 0 colour / 1 monochrome display,
//                 BL memory, CH feature bits, CL switch settings; without
//                 an EGA or VGA BIOS the registers come back unchanged
//   AX=1130h      font information: CX bytes per character (the font's
//                 height); EGA and VGA only
//   int 11h       AX the equipment word (bits 5-4: initial video mode)
// Any other function leaves the registers as they were.
#include <cstdint>

struct VideoBiosConfig {
  // An EGA or VGA BIOS answers the EGA information and font functions.
  bool egaBios = true;
  // The EGA or VGA drives a monochrome display.
  bool monoDisplay = false;
  // Scan lines per character of the current font: 16 for a VGA's 25-line
  // mode, 14 for an EGA's, 8 in the 43- and 50-line modes.
  uint8_t fontHeight = 16;
  // Floppy and coprocessor present, 80 x 25 colour as the initial video
  // mode (bits 5-4 = 10b), two serial ports.
  uint16_t equipmentWord = 0x0423;
};

// Bits 5-4 of the equipment word: the initial video mode.
enum EquipmentVideo : uint16_t {
  equipmentVideoEgaVga = 0x00,
  equipmentVideoColor40 = 0x10,
  equipmentVideoColor80 = 0x20,
  equipmentVideoMono80 = 0x30,
};

// The usual machines.
VideoBiosConfig platformVideoVga(uint8_t fontHeight = 16);
VideoBiosConfig platformVideoEgaColor(uint8_t fontHeight = 14);
// An EGA or VGA on a monochrome display.
VideoBiosConfig platformVideoEgaMono(uint8_t fontHeight = 14);
// A monochrome display adapter: no EGA BIOS, 80 x 25 monochrome.
VideoBiosConfig platformVideoMonochromeAdapter();
// A CGA: no EGA BIOS, 80 x 25 colour.
VideoBiosConfig platformVideoCga();

// Puts the handlers for interrupts 10h and 11h in place.
void platformVideoBiosInstall();

// The machine the handlers answer as; a VGA colour adapter with a 16-line
// font until set otherwise.
void platformSetVideoBiosConfig(const VideoBiosConfig& config);
const VideoBiosConfig& platformVideoBiosConfig();
