#pragma once
// The wall ("scrawlmk.dat", 13 lines, oldest first) and its log
// ("scrawlmk.log", three lines per saved line). Several nodes share them: a
// save is one transaction under an exclusive lock on the log, and the wall
// is replaced in one step, so every reader sees a whole wall.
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

// A whole save: log entry, then the new wall, under the lock.
void saveWallLine(std::string_view first, std::string_view last, char colorChar, std::string_view wallText,
                  std::string_view typedLine);
