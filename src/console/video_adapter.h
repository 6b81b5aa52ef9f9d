#pragma once
// The display adapter as the video BIOS reports it, the height of a
// character cell that follows from it, and the text cursor: hidden while the
// status line is drawn, and a normal underline on the cell's last two scan
// lines otherwise. Every call asks the BIOS afresh: the font (and so the
// cell height) changes with the video mode.
#include <cstdint>

// Kinds of display adapter.
enum VideoAdapterKind : uint8_t {
  videoMonochrome = 0,  // monochrome display adapter
  videoCga = 1,
  videoEgaVgaMono = 2,  // EGA or VGA with a monochrome display
  videoEgaVgaColor = 3, // EGA or VGA with a colour display
};

// True when the BIOS answers the EGA information call.
bool egaPresent();
// One of the kinds above.
uint8_t videoAdapterKind();
// Scan lines per character cell.
uint16_t charCellHeight();
void hideCursor();
void showNormalCursor();
