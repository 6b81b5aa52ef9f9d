#pragma once
// The wall ("scrawlmk.dat", 13 lines, oldest first) and its log
// ("scrawlmk.log", three lines per saved line). Several nodes share them: a
// save is one transaction under an exclusive lock on the log, and the wall
// is replaced in one step, so every reader sees a whole wall.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* wallFileName = "scrawlmk.dat";
constexpr const char* wallLogName = "scrawlmk.log";
constexpr const char* wallTempName = "tempfile.dat";
constexpr int wallLines = 13;

// Reading the wall for display.
void openWallForReading();
std::string readWallLine();
void closeWall();
// Checks that the wall can be opened for appending (it must exist), without
// changing it; no handle is kept, since another node may replace the file
// meanwhile.
void openWallForAppend();

// The line a save adds to the wall, and the log entry it adds to the log.
std::string wallLineFor(std::string_view first, std::string_view last, char colorChar, std::string_view wallText);
std::vector<std::string> wallLogEntryFor(std::string_view first, std::string_view last, std::string_view typedLine);
// The trimmed wall: the 13 newest lines, empty lines added at the top when
// there are fewer.
std::vector<std::string> trimmedWall(std::vector<std::string> lines);

// One change of the wall, as a transaction under the exclusive lock on the
// log: the log entry (when there is one) is appended first, then change
// turns the current wall's lines into the new wall, which is written to
// "tempfile.dat", made durable and renamed over the wall. replaced runs
// after the rename, still under the lock, so that what it derives from the
// new wall (the live exports) is never overtaken by an older wall.
struct WallChange {
  std::vector<std::string> logEntry{};
  std::function<void(std::vector<std::string>& lines)> change{};
  void (*waiting)() = nullptr;  // runs while the lock is held elsewhere
  std::function<void(const std::vector<std::string>& newWall)> replaced{};
};
void changeWall(const WallChange& what);

// A whole save: log entry, then the new wall, under the lock; then the
// session's live exports.
void saveWallLine(std::string_view first, std::string_view last, char colorChar, std::string_view wallText,
                  std::string_view typedLine, void (*waitingForLock)() = nullptr);

// The wall as callers see it: its first 13 lines, empty ones past its end.
std::vector<std::string> visibleWall(std::vector<std::string> lines);
// Takes line n (1 is the top line) off what callers see; an empty line
// comes in at the top, so the wall keeps 13 lines.
std::vector<std::string> wallWithout(std::vector<std::string> lines, int n);
