#include "door/color.h"

#include <array>
#include <string>

#include "door/output.h"
#include "door/session.h"
#include "platform/terminal/screen.h"

namespace {
constexpr std::array<const char*, 8> ansiForeDigits = {"30", "34", "32", "36", "31", "35", "33", "37"};
constexpr std::array<const char*, 8> ansiBackDigits = {"40", "44", "42", "46", "41", "45", "43", "47"};

// Foreground classes: normal, bold, blink, bold and blink.
enum ColorClass { classN = 0, classB = 1, classK = 2, classBK = 3 };

ColorClass classOf(uint8_t c) { return static_cast<ColorClass>(c / 8); }

// The attribute prefix of an SGR sequence, by the class of the new colour
// (row) and of the previous one (column). An attribute that must go away is
// cleared with the reset "0;", which also clears the background (so it is
// given again after the colour digits).
constexpr const char* forePrefix[4][4] = {
    /* N  */ {"", "0;", "0;", "0;"},
    /* B  */ {"1;", "", "0;1;", "0;1;"},
    /* K  */ {"5;", "0;5;", "", "0;5;"},
    /* BK */ {"1;5;", "5;", "1;", ""},
};

std::string prefixFor(uint8_t newColor, uint8_t oldColor) { return forePrefix[classOf(newColor)][classOf(oldColor)]; }

bool isReset(const std::string& prefix) { return prefix.rfind("0;", 0) == 0; }
}  // namespace

void localSetFore(uint8_t color) {
  if (door.colorMonitor) platformScreen().setTextColor(color);
  door.localFore = color;
}

void localSetBack(uint8_t color) {
  if (door.colorMonitor) platformScreen().setTextBackground(color);
  door.localBack = color;
}

void doorSetFore(uint8_t c) {
  if (c > 31 || c == door.currentFore) return;
  if (!door.localDisplayOff) localSetFore(c);
  if (!door.localMode) {
    std::string body;
    if (c == 7 && door.currentBack == 0) {
      body = "0";
    } else {
      const std::string prefix = prefixFor(c, door.currentFore);
      body = prefix + ansiForeDigits[c % 8];
      if (isReset(prefix) && door.currentBack != 0) body += std::string(";") + ansiBackDigits[door.currentBack];
    }
    doorSendRemote("\x1b[" + body + "m");
  }
  door.currentFore = c;
}

void doorSetBack(uint8_t b) {
  if (b > 7 || b == door.currentBack) return;
  if (!door.localDisplayOff) localSetBack(b);
  door.currentBack = b;
  if (!door.localMode) {
    if (door.currentFore == 7 && b == 0) {
      doorSendRemote("\x1b[0m");
    } else {
      doorSendRemote(std::string("\x1b[") + ansiBackDigits[b] + "m");
    }
  }
}

void doorSetColor(uint8_t f, uint8_t b) {
  if (f > 31 || b > 7) return;
  const bool foreDiffers = f != door.currentFore;
  const bool backDiffers = b != door.currentBack;
  if (!foreDiffers && !backDiffers) return;
  if (!foreDiffers) {
    doorSetBack(b);
    return;
  }
  if (!backDiffers) {
    doorSetFore(f);
    return;
  }
  if (!door.localDisplayOff) {
    localSetFore(f);
    localSetBack(b);
  }
  if (!door.localMode) {
    if (f == 7 && b == 0) {
      doorSendRemote("\x1b[0m");
    } else {
      const std::string prefix = prefixFor(f, door.currentFore);
      std::string body = prefix + ansiForeDigits[f % 8];
      // A reset already leaves the default background, which counts as 0.
      if (!(isReset(prefix) && b == 0)) body += std::string(";") + ansiBackDigits[b];
      doorSendRemote("\x1b[" + body + "m");
    }
  }
  door.currentFore = f;
  door.currentBack = b;
}

void doorGotoXY(uint16_t column, uint16_t row) {
  platformScreen().gotoXY(column, row);
  if (!door.localMode) doorSendRemote("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "f");
}
