#pragma once
// The wall ("scrawlmk.dat", 13 lines, oldest first) and its log
// ("scrawlmk.log", three lines per saved line). Several nodes share them: a
// change of the wall is one transaction under exclusive locks, and the wall
// is replaced in one step, so every reader sees a whole wall.
//
// The door directory is shared ground. The wall and the log are used only
// as regular files, and through links only when the links are the sysop's
// own (see dosTrustedHostPath). A wall that is such a link (door
// directories sharing one wall) is replaced where it really is, and the
// link stays.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class DosFile;

constexpr const char* wallFileName = "scrawlmk.dat";
constexpr const char* wallLogName = "scrawlmk.log";
constexpr const char* wallTempName = "tempfile.dat";
// Beside the wall's real file: its lock, which every save of that wall
// takes after the log's, whichever door directory it comes from.
constexpr const char* wallLockName = "scrawlmk.lck";
constexpr int wallLines = 13;
// How long a change waits for the locks before it gives up.
constexpr uint32_t wallLockWaitMs = 30000;
// The longest pause between two tries of a change that waits for a lock.
constexpr uint32_t wallLockRetryMs = 100;

// What would stop a save now, found without changing or opening anything:
// the wall and the log must be regular files this user may write, reached
// only through the sysop's own links; the directory of the wall's real
// file, where the new wall is made and renamed and its lock lives, must be
// writable, and so must the lock when it is there. One text each.
std::vector<std::string> wallWriteProblems();

// Reading the wall for display.
void openWallForReading();
std::string readWallLine();
void closeWall();
// Checks that the wall can be opened for appending (it must exist), without
// changing it; no handle is kept, since another node may replace the file
// meanwhile.
void openWallForAppend();
// Opens the wall for reading into f, by the rules above; a DOS error, with
// the name to report it under.
uint16_t openWallFile(DosFile& f, std::string& reportName);

// Where the wall's own files are (host paths): the wall where it really is,
// the log, and the lock and the temporary file beside the real wall; a
// file that cannot be found by the rules above stands under its name.
std::vector<std::string> wallOwnFiles();

// The line a save adds to the wall, and the log entry it adds to the log.
std::string wallLineFor(std::string_view first, std::string_view last, char colorChar, std::string_view wallText);
std::vector<std::string> wallLogEntryFor(std::string_view first, std::string_view last, std::string_view typedLine);
// The trimmed wall: the 13 newest lines, empty lines added at the top when
// there are fewer.
std::vector<std::string> trimmedWall(std::vector<std::string> lines);

// What must change together with the wall, in the same transaction: files
// in the door directory or beside the wall (a queue of lines to send, the
// lines taken from other systems, where the wall's lines come from).
struct WallSideContext {
  const std::vector<std::string>& newWall;
  const std::string& wallDirectory;  // the directory of the wall's real file
};
struct WallSideStep {
  // Runs under both locks once the new wall is written and durable beside
  // the real one, just before it is renamed into place. A DOS error, with
  // the name to report it under, fails the change.
  std::function<uint16_t(const WallSideContext& wall, std::string& failedName)> commit{};
  // Takes back what commit did when the wall could not be put in place.
  std::function<void()> undo{};
};

// One change of the wall, whole or not at all: under the log's lock and
// then the wall's, the log entry (when there is one) is appended and made
// durable, change turns the current wall's lines into the new wall's, which
// is written beside the real wall, made durable and renamed over it; then
// replaced runs, still under both locks, so that what it derives from the
// new wall (the live exports) is never overtaken by an older wall; then
// both locks go. A failure takes the log entry back and ends the program
// with its run-time error.
//
// waiting runs while a lock is held elsewhere (about every
// wallLockRetryMs); it may end the program, which then changes nothing. A
// lock not had within wallLockWaitMs ends the program with run-time error
// dosLockViolation naming the locked file, nothing changed. With
// giveUpIfLocked a lock held elsewhere is not waited for: the result is
// then false and nothing has changed.
//
// side runs after the new wall is written and before it is renamed into
// place; a failure there takes the log entry back too.
//
// newestLines, when not 0, gives change only the wall's newest lines, that
// many (fewer on a shorter wall), read from the end of the file: a change
// that keeps only those takes the same time however many lines the sysop
// left in the file before them.
struct WallChange {
  std::vector<std::string> logEntry{};
  std::size_t newestLines = 0;
  std::function<void(std::vector<std::string>& lines)> change{};
  void (*waiting)() = nullptr;
  std::function<void(const std::vector<std::string>& newWall)> replaced{};
  WallSideStep side{};
  bool giveUpIfLocked = false;
};
bool changeWall(const WallChange& what);

// Takes the log's lock alone, the first lock of every change: for work that
// must not run beside a change of this directory's wall (sending the lines
// a change queued). once: a lock held elsewhere is dosLockViolation at
// once; else it is waited for as a change waits. Closing log lets it go.
uint16_t lockWallLog(DosFile& log, bool once, void (*waiting)());
// Reads a small file of text lines kept beside the wall's files: a missing
// file has none; at most `most` lines are read.
uint16_t wallReadFileLines(const std::string& hostPath, std::vector<std::string>& lines, std::size_t most);
// Replaces a small file of text lines in one step: the lines go to a new
// file beside it (a stale one left by a kill is removed first: callers hold
// the wall's locks), made durable, renamed over it.
uint16_t wallReplaceFile(const std::string& hostPath, const std::vector<std::string>& lines);
// The host path of a file beside the wall's real file (where its lock is),
// for what belongs to the wall wherever its door directories are; empty
// when the wall cannot be found (why says so).
std::string wallBesidePath(std::string_view name, std::string& why);

// A whole save: log entry, then the new wall with the line at its end,
// trimmed to 13 lines; then the session's live exports. waitingForLock as
// in WallChange.
// side as in WallChange (a line to send to other systems).
void saveWallLine(std::string_view first, std::string_view last, char colorChar, std::string_view wallText,
                  std::string_view typedLine, void (*waitingForLock)() = nullptr, const WallSideStep& side = {});

// The wall as callers see it: its first 13 lines, empty ones past its end.
std::vector<std::string> visibleWall(std::vector<std::string> lines);
// Takes line n (1 is the top line) off what callers see; an empty line
// comes in at the top, so the wall keeps 13 lines.
std::vector<std::string> wallWithout(std::vector<std::string> lines, int n);
