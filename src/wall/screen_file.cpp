#include "wall/screen_file.h"

#include <array>

#include "config/drop_file.h"
#include "door/color.h"
#include "door/output.h"
#include "door/session.h"
#include "platform/files/dos_file.h"

namespace {
// File variants by graphics mode (0 to graphicsRip): a mode falls back to
// the variants of the modes below it.
constexpr std::array<const char*, graphicsRip + 1> extensions = {"", "", ".ASC", ".ANS", ".MUS", ".ANS"};
}  // namespace

bool fileExists(std::string_view name) {
  DosFile f;
  if (f.openRead(name) != dosOk) return false;
  f.close();
  return true;
}

std::string screenFileChoice(std::string_view fileName, int graphicsMode) {
  if (fileName.find('.') != std::string_view::npos) return std::string(fileName);
  // Modes above the table's end try its entries from the last one down.
  const int top = graphicsMode > graphicsRip ? graphicsRip : graphicsMode;
  for (int m = top; m >= 0; --m) {
    const std::string candidate = std::string(fileName) + extensions[m];
    if (fileExists(candidate)) return candidate;
  }
  return {};
}

void showSection(char sectionChar, std::string_view fileName) {
  const bool savedAnsi = door.useLocalAnsi;
  door.useLocalAnsi = true;
  const std::string chosen = screenFileChoice(fileName, door.graphicsMode);
  DosFile file;
  if (chosen.empty() || file.openRead(chosen) != dosOk) {
    doorWriteLn("File " + std::string(fileName) + " missing");
    door.useLocalAnsi = savedAnsi;
    return;
  }
  bool atLineStart = true;
  bool inSection = false;
  bool stopScan = false;
  while (!stopScan) {
    uint8_t byte = 0;
    bool got = false;
    dosCheck(file.readChar(byte, got), chosen);
    if (!got) break;
    if (atLineStart) {
      if (inSection && byte != static_cast<uint8_t>(sectionChar)) stopScan = true;
      if (!inSection && byte == static_cast<uint8_t>(sectionChar)) inSection = true;
    } else if (inSection) {
      doorWriteChar(byte);
    }
    atLineStart = byte == '\n';
  }
  file.close();
  door.useLocalAnsi = savedAnsi;
  doorSetFore(door.defaultFore);
}
