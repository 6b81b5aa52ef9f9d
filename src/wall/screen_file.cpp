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
  // Read a line at a time (or what the read buffer holds of a longer
  // one): a line's first byte names its section and is not shown, the rest
  // of a line in the section goes to the output path as one run.
  bool atLineStart = true;
  bool inSection = false;
  for (;;) {
    std::string_view run;
    dosCheck(file.readTextRun(run), chosen);
    if (run.empty()) break;
    const bool endsLine = run.back() == '\n';
    if (atLineStart) {
      const bool marked = static_cast<uint8_t>(run.front()) == static_cast<uint8_t>(sectionChar);
      // The section ends at its first line without the mark.
      if (inSection && !marked) break;
      inSection = inSection || marked;
      run.remove_prefix(1);
    }
    if (inSection) doorWriteBytes(run);
    atLineStart = endsLine;
  }
  file.close();
  door.useLocalAnsi = savedAnsi;
  doorSetFore(door.defaultFore);
}
