// Test-only program for the sysop's terminal: fills the screen model with
// coloured CP437 text, draws it on the controlling terminal and echoes the
// key codes it reads into the model as decimal numbers, until ESC.
//
//   terminal_driver DIR [--caller-stdin]
//
// DIR/status receives "active" or "headless" once the terminal is opened
// and "done" at the end; DIR/model receives the model after every drawing
// (25 rows of 80 cells as hex byte and attribute, then the cursor), so that
// a test can compare what the terminal shows with what the model holds.
// --caller-stdin names standard input as the caller's line.
// F2 toggles the cursor's visibility, F3 rings the bell.
#include <cstdio>
#include <string>

#include "platform/host/idle.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/terminal.h"

namespace {

std::string dir;

void writeFile(const std::string& name, const std::string& text) {
  const std::string tmp = dir + "/" + name + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (f == nullptr) return;
  std::fputs(text.c_str(), f);
  std::fclose(f);
  std::rename(tmp.c_str(), (dir + "/" + name).c_str());
}

void dumpModel() {
  const ScreenModel& s = platformScreen();
  std::string out;
  char buf[16];
  for (int y = 1; y <= ScreenModel::rows; ++y) {
    for (int x = 1; x <= ScreenModel::columns; ++x) {
      std::snprintf(buf, sizeof buf, "%02X%02X", s.cell(x, y).ch, s.cell(x, y).attr);
      out += buf;
    }
    out += '\n';
  }
  std::snprintf(buf, sizeof buf, "%d %d %d\n", s.cursorColumn(), s.cursorRow(), s.cursorVisible() ? 1 : 0);
  out += buf;
  writeFile("model", out);
}

void fillRow(ScreenModel& s, int y, uint8_t attr, const std::string& text) {
  s.gotoXY(1, y);
  s.setAttribute(attr);
  s.write(text);
  if (static_cast<int>(text.size()) < ScreenModel::columns) s.clearEol();
}

void fillScreen(ScreenModel& s) {
  s.reset();
  fillRow(s, 1, 0x1F, "Scrawlmark terminal check");
  // The control bytes' glyphs; CR, LF, BS and BEL act as controls in the
  // model and cannot be placed.
  std::string controls;
  for (int b = 1; b < 32; ++b) {
    if (b != 7 && b != 8 && b != 10 && b != 13) controls += static_cast<char>(b);
  }
  controls += '\x7f';
  fillRow(s, 2, 0x07, controls);
  std::string upper;
  for (int b = 128; b < 192; ++b) upper += static_cast<char>(b);
  fillRow(s, 3, 0x0E, upper);
  upper.clear();
  for (int b = 192; b < 256; ++b) upper += static_cast<char>(b);
  fillRow(s, 4, 0x0B, upper);
  // Every foreground on every background, 5 columns each.
  for (int bg = 0; bg < 8; ++bg) {
    s.gotoXY(1, 6 + bg);
    for (int fg = 0; fg < 16; ++fg) {
      char cell[8];
      std::snprintf(cell, sizeof cell, "%X/%X\xFE ", fg, bg);
      s.setAttribute(static_cast<uint8_t>(bg << 4 | fg));
      // The last cell of a row would wrap the cursor: the next row is
      // positioned explicitly anyway.
      s.write(cell);
    }
  }
  s.gotoXY(1, 15);
  s.setAttribute(0x8C);
  s.write("BLINK");
  s.setAttribute(0x07);
  s.write(" ");
  s.setAttribute(0xCE);
  s.write("\xB2 blink on red \xB2");
  fillRow(s, 16, 0x07, "Keys:");
  fillRow(s, 25, 0x70, " Status line: black on light grey");
  s.setWindow(1, 17, 80, 24);
  s.setAttribute(0x0A);
  s.clearWindow();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: terminal_driver DIR [--caller-stdin]\n");
    return 2;
  }
  dir = argv[1];
  const bool callerStdin = argc > 2 && std::string(argv[2]) == "--caller-stdin";
  ScreenModel& s = platformScreen();
  fillScreen(s);
  if (!platformTerminalOpen(callerStdin ? 0 : -1)) {
    writeFile("status", "headless\n");
    return 0;
  }
  dumpModel();
  writeFile("status", "active\n");
  bool hidden = false;
  for (;;) {
    platformIdle(100);
    bool quit = false;
    bool read = false;
    while (!quit && platformKeyPressed()) {
      read = true;
      const uint8_t code = platformReadKey();
      s.write(std::to_string(code) + " ");
      if (code == 27) quit = true;
      if (code != 0) continue;
      const uint8_t scan = platformReadKey();
      s.write(std::to_string(scan) + " ");
      if (scan == scanF2) {
        hidden = !hidden;
        s.setCursorShape(hidden ? 0x20 : 14, hidden ? 0 : 15);
      }
      if (scan == scanF3) s.write("\x07");
    }
    if (read) {
      platformTerminalRender();
      dumpModel();
    }
    if (quit) break;
  }
  platformTerminalClose();
  writeFile("status", "done\n");
  return 0;
}
