#include "console/video_adapter.h"

#include "platform/bios/registers.h"

static constexpr uint8_t videoBios = 0x10;
static constexpr uint8_t equipmentList = 0x11;

// Scan lines per cell of the adapters whose font the BIOS cannot report.
static constexpr uint16_t monochromeCellHeight = 14;
static constexpr uint16_t cgaCellHeight = 8;

// Asks for the EGA information (AH=12h, BL=10h) with BX set to a value that
// only a BIOS that knows the function changes.
static CpuRegisters egaInformation() {
  CpuRegisters regs;
  regs.ax = 0x1200;
  regs.bx = 0x0010;
  platformIntr(videoBios, regs);
  return regs;
}

bool egaPresent() { return egaInformation().bx != 0x0010; }

uint8_t videoAdapterKind() {
  if (egaPresent()) return egaInformation().bh() == 0 ? videoEgaVgaColor : videoEgaVgaMono;
  CpuRegisters regs;
  platformIntr(equipmentList, regs);
  // Bits 5-4 hold the initial video mode; 3 is 80 x 25 monochrome.
  return ((regs.ax >> 4) & 3) == 3 ? videoMonochrome : videoCga;
}

uint16_t charCellHeight() {
  switch (videoAdapterKind()) {
    case videoMonochrome: return monochromeCellHeight;
    case videoCga: return cgaCellHeight;
    default: break;
  }
  CpuRegisters regs;
  regs.ax = 0x1130;
  regs.bx = 0x0000;
  platformIntr(videoBios, regs);
  return regs.cx;
}

void hideCursor() {
  CpuRegisters regs;
  regs.ax = 0x0100;
  regs.cx = 0x2000;  // bit 5 of the start line: no cursor
  platformIntr(videoBios, regs);
}

void showNormalCursor() {
  const uint16_t height = charCellHeight();
  CpuRegisters regs;
  regs.ax = 0x0100;
  regs.setCh(static_cast<uint8_t>(height - 2));
  regs.setCl(static_cast<uint8_t>(height - 1));
  platformIntr(videoBios, regs);
}
