/*
 * Turns the origins file into pairs of wall line and origin and back, and matches those pairs to a
 * wall by the line's own text. For an export, wallPageFor reads the entries and has
 * wallLineOrigins give one origin per visible line. Display and pruning keep the same rule: an
 * empty line has no origin, and of several entries for one line the last one counts.
 */
#include "wall/wall_origins.h"

#include <algorithm>

#include "platform/files/dos_file.h"
#include "platform/host/clock.h"
#include "wall/wall_file.h"

std::vector<std::string> wallOriginLines(const std::vector<WallOrigin>& entries) {
  std::vector<std::string> lines;
  for (const WallOrigin& e : entries) {
    lines.push_back(e.line);
    lines.push_back(e.origin);
  }
  return lines;
}

std::vector<WallOrigin> wallOriginsFromLines(const std::vector<std::string>& lines) {
  std::vector<WallOrigin> entries;
  // A last line without a partner is dropped: five lines give the entries at 0 and 2, and 4 + 1 <
  // 5 ends the loop.
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) entries.push_back(WallOrigin{lines[i], lines[i + 1]});
  return entries;
}

uint16_t readWallOrigins(const std::string& hostPath, std::vector<WallOrigin>& entries) {
  // Two lines an entry and one entry a wall line at most are ever written;
  // a file that holds more was not written by the door.
  std::vector<std::string> lines;
  const uint16_t err = wallReadFileLines(hostPath, lines, 2u * wallLines);
  entries = wallOriginsFromLines(lines);
  return err;
}

std::vector<std::string> wallLineOrigins(const std::vector<std::string>& wall, const std::vector<WallOrigin>& entries) {
  std::vector<std::string> origins;
  for (const std::string& line : visibleWall(wall)) {
    std::string origin;
    for (const WallOrigin& e : entries) {
      // The search runs on after a match, so a later entry overwrites an earlier one.
      if (!line.empty() && e.line == line) origin = e.origin;
    }
    origins.push_back(origin);
  }
  return origins;
}

std::vector<WallOrigin> wallOriginsKept(const std::vector<std::string>& wall, std::vector<WallOrigin> entries) {
  // The newest entry of each line on the wall, so that the file never holds
  // more entries than the wall has lines.
  const std::vector<std::string> shown = visibleWall(wall);
  std::vector<WallOrigin> kept;
  // Walking from the end meets the newest entry first, and inserting at the front restores the
  // file's order: A1, B1, A2 become B1, A2.
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    const bool onWall = !e->line.empty() && std::find(shown.begin(), shown.end(), e->line) != shown.end();
    const bool newer = std::any_of(kept.begin(), kept.end(), [&](const WallOrigin& k) { return k.line == e->line; });
    if (onWall && !newer) kept.insert(kept.begin(), *e);
  }
  return kept;
}

void writeWallExportsFor(const std::vector<ExportLine>& targets, const std::string& bbsName,
                         const std::vector<std::string>& wall) {
  if (!targets.empty()) writeWallExports(targets, wall, wallPageFor(bbsName, wall));
}

WallPage wallPageFor(const std::string& bbsName, const std::vector<std::string>& wall) {
  WallPage page{bbsName, platformDateTimeText(), {}};
  std::string why;
  const std::string path = wallBesidePath(wallOriginsName, why);
  std::vector<WallOrigin> entries;
  if (!path.empty() && readWallOrigins(path, entries) == dosOk) page.origins = wallLineOrigins(wall, entries);
  return page;
}
