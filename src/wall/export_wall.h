#pragma once
// The wall for a BBS's web page or a terminal: the current "scrawlmk.dat"
// with its colour codes turned into the 16 PC colours, in CP437 glyphs.
#include <string>
#include <string_view>

enum class WallExportFormat { html, ansi, text, json };

// The format named by a word ("html", "ansi", "text", "json"); false when
// the word names none.
bool wallExportFormatFromName(std::string_view name, WallExportFormat& format);
// The wall's 13 lines in the format.
std::string exportWall(WallExportFormat format);
