#pragma once
// The wall for a BBS's web page or a terminal: the current "scrawlmk.dat"
// with its colour codes turned into the 16 PC colours. The live exports
// (the control file's EXPORT lines) are rewritten by every change of the
// wall, under the save's lock.
#include <string>
#include <string_view>
#include <vector>

#include "config/control_file.h"

enum class WallExportFormat { html, ansi, ansiUtf8, text, json };

// The format named by a word ("html", "ansi", "ansi-utf8", "text",
// "json"); false when the word names none.
bool wallExportFormatFromName(std::string_view name, WallExportFormat& format);

// What a page says about itself besides the wall.
struct WallPage {
  std::string bbsName;  // CP437
  std::string madeAt;   // when it was made, as the sysop reads the time
  // Where each line comes from (CP437, "" for the BBS's own lines), when
  // the wall is shared with other systems; may be shorter than the wall.
  std::vector<std::string> origins{};
};

// The wall's 13 lines (as stored, colour codes included) in the format.
std::string exportWallLines(WallExportFormat format, const std::vector<std::string>& lines, const WallPage& page);
// The same for the wall on disk ("scrawlmk.dat" in the current directory),
// with the origins kept beside it.
std::string exportWall(WallExportFormat format, const WallPage& page);

// Rewrites each target's file from the new wall: the text goes to a new
// temporary file beside it, made exclusively, and is renamed over it in one
// step. A target that cannot be written is reported to the sysop (standard
// error and the error log) and left as it was; nothing here ends the
// program.
void writeWallExports(const std::vector<ExportLine>& targets, const std::vector<std::string>& lines,
                      const WallPage& page);
// Why an EXPORT line's file could not be written now ("" when it could):
// its format, a regular file or none under its name, a directory this user
// may write. Asked without writing anything.
std::string wallExportProblem(const ExportLine& target);
