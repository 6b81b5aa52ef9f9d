#pragma once
// Where the wall's lines come from, for the exports: "scrawlmk.org" beside
// the wall's real file holds, for each line on the wall that came from
// another system, that line and its origin ("21:2/100.1 The Other Den").
// An entry is found by the line itself, so a save, a removal or a sysop's
// edit of the wall never puts an origin on the wrong line; lines without an
// entry are the BBS's own. It is written in the transaction that puts a
// line from elsewhere on the wall.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wall/export_wall.h"

constexpr const char* wallOriginsName = "scrawlmk.org";

struct WallOrigin {
  std::string line;    // the wall line as stored
  std::string origin;  // CP437
};

// The file as two lines an entry: the wall line, its origin.
std::vector<std::string> wallOriginLines(const std::vector<WallOrigin>& entries);
std::vector<WallOrigin> wallOriginsFromLines(const std::vector<std::string>& lines);

// Reads the file (a missing one has no entries); a DOS error otherwise.
uint16_t readWallOrigins(const std::string& hostPath, std::vector<WallOrigin>& entries);

// The origin of each of the wall's 13 lines ("" for the BBS's own): the
// newest entry of that line.
std::vector<std::string> wallLineOrigins(const std::vector<std::string>& wall, const std::vector<WallOrigin>& entries);
// The entries still worth keeping: the newest of each line on the wall.
std::vector<WallOrigin> wallOriginsKept(const std::vector<std::string>& wall, std::vector<WallOrigin> entries);

// The page of a wall for its exports, the origins read from beside the
// wall (none when they cannot be read: the page is still made).
WallPage wallPageFor(const std::string& bbsName, const std::vector<std::string>& wall);
// The live exports of a new wall (writeWallExports with wallPageFor's
// page); nothing at all is read when there are none.
void writeWallExportsFor(const std::vector<ExportLine>& targets, const std::string& bbsName,
                         const std::vector<std::string>& wall);
