#include "wall/wall_file.h"

#include "door/session.h"
#include "platform/host/clock.h"
#include "platform/files/dos_file.h"
#include "platform/host/idle.h"
#include "platform/host/program_end.h"
#include "wall/export_wall.h"
#include "wall/wall_origins.h"

namespace {
DosFile wallReader;

// Where one of the wall's files really is; on failure, the name (and the
// reason) to report.
uint16_t trustedPath(const char* name, std::string& hostPath, std::string& reportName) {
  std::string why;
  const uint16_t err = dosTrustedHostPath(name, hostPath, why);
  reportName = why.empty() ? name : why;
  return err;
}

// The wall as it stands: its lines, by the text-file rules, and the
// permission bits the sysop gave it.
struct CurrentWall {
  std::vector<std::string> lines;
  uint32_t mode = 0;
};

// newest, when not 0: only the wall's newest lines, that many, found from
// the end of the file, however much the sysop left before them.
uint16_t readCurrentWall(const std::string& hostPath, std::size_t newest, CurrentWall& wall) {
  DosFile f;
  if (uint16_t err = f.openReadHost(hostPath)) return err;
  wall.mode = f.mode();
  if (newest != 0) {
    if (uint16_t err = f.readLastLines(newest, wall.lines)) return err;
    return f.close();
  }
  std::string line;
  for (;;) {
    if (uint16_t err = f.readLine(line)) return err;
    if (f.atEof() && line.empty()) break;
    wall.lines.push_back(line);
    if (f.atEof()) break;
  }
  return f.close();
}

// How often a save removes what stands under the temporary file's name and
// tries again to create it, before it gives up.
constexpr int tempCreateTries = 5;

// Makes the temporary file anew. Both locks are held, so no other save of
// this wall is under way: what stands under the name was left by a save
// that was killed (it may even be read-only, as it takes the wall's
// permissions) or put there by someone else. It is removed, never written
// through; someone who keeps putting a link back between the removal and
// the exclusive create costs a few more tries, and then the save gives up
// on a name that exists (dosFileExists).
uint16_t createTempWall(DosFile& temp, const std::string& tempPath) {
  uint16_t err = dosFileExists;
  for (int i = 0; i < tempCreateTries && err == dosFileExists; ++i) {
    if (const uint16_t removed = dosDeleteHost(tempPath); removed != dosOk && removed != dosFileNotFound) {
      return removed;
    }
    err = temp.createExclusiveHost(tempPath);
  }
  return err;
}

// Writes the new wall to a fresh temporary file and makes it durable. On a
// failure the half-written file is deleted, so that nothing of it stays
// behind.
uint16_t writeTempWall(const std::string& tempPath, const std::vector<std::string>& lines, uint32_t mode) {
  uint16_t err = dosOk;
  {
    DosFile temp;
    err = createTempWall(temp, tempPath);
    if (err != dosOk) return err;
    // The new wall keeps the permissions the sysop gave the old one.
    if (mode != 0) err = temp.setMode(mode);
    for (std::size_t i = 0; err == dosOk && i < lines.size(); ++i) err = temp.writeLine(lines[i]);
    if (err == dosOk) err = temp.sync();
    const uint16_t closed = temp.close();
    if (err == dosOk) err = closed;
  }
  if (err != dosOk) dosDeleteHost(tempPath);
  return err;
}

// Takes the lock of f, trying again while another process holds it, until
// the deadline (the host's milliseconds: a wait on other processes); with
// once, a lock held elsewhere is dosLockViolation at once.
uint16_t lockBy(DosFile& f, uint64_t deadline, void (*waiting)(), bool once = false) {
  // A save takes milliseconds: the first tries come soon after each other.
  uint32_t retryMs = 1;
  for (;;) {
    const uint16_t err = f.tryLockExclusive();
    if (err != dosLockViolation || once) return err;
    if (platformHostMs() >= deadline) return dosLockViolation;
    if (waiting) waiting();
    // Sleeps as an idle door does: the sysop's keys and the caller's line
    // are looked after meanwhile.
    platformIdle(retryMs);
    retryMs = retryMs * 2 < wallLockRetryMs ? retryMs * 2 : wallLockRetryMs;
  }
}

[[noreturn]] void lockTimedOut(const std::string& name) {
  platformRunError(dosLockViolation,
                   name + ": locked by another process for " + std::to_string(wallLockWaitMs / 1000) + " seconds");
}
}  // namespace

namespace {
// One of the wall's files as a save writes it; hostPath gets where it
// really is (empty when it cannot be found).
std::string fileWriteProblem(const char* name, std::string& hostPath) {
  std::string found, why;
  if (const uint16_t err = dosTrustedHostPath(name, found, why); err != dosOk) {
    return why.empty() ? dosOpenProblem(err, name) : why;
  }
  hostPath = dosAbsoluteHostPath(found);
  if (dosEntryKind(hostPath) != DosEntryKind::regular) return hostPath + " is not a regular file";
  return dosWriteProblem(hostPath);
}
}  // namespace

std::vector<std::string> wallWriteProblems() {
  std::vector<std::string> problems;
  const auto add = [&](const char* what, const std::string& problem) {
    if (!problem.empty()) problems.push_back(std::string(what) + ": " + problem);
  };
  std::string wallPath, logPath;
  add("the wall", fileWriteProblem(wallFileName, wallPath));
  add("the log", fileWriteProblem(wallLogName, logPath));
  if (wallPath.empty()) return problems;
  const std::string wallDir = dosHostDirectory(wallPath);
  add("the wall's directory", dosWriteProblem(wallDir));
  const std::string lockPath = dosHostJoin(wallDir, wallLockName);
  const DosEntryKind lock = dosEntryKind(lockPath);
  if (lock == DosEntryKind::other) add("the wall's lock", lockPath + " is not a regular file");
  if (lock == DosEntryKind::regular) add("the wall's lock", dosWriteProblem(lockPath));
  return problems;
}

uint16_t openWallFile(DosFile& f, std::string& reportName) {
  std::string path;
  if (uint16_t err = trustedPath(wallFileName, path, reportName)) return err;
  return f.openReadHost(path);
}

void openWallForReading() {
  std::string name;
  const uint16_t err = openWallFile(wallReader, name);
  dosCheck(err, name);
}

std::string readWallLine() {
  std::string line;
  dosCheck(wallReader.readLine(line), wallFileName);
  return line;
}

void closeWall() {
  if (wallReader.isOpen()) dosCheck(wallReader.close(), wallFileName);
}

void openWallForAppend() {
  // Only a save changes the wall: an attempt that ends in Abort or ReWrite
  // leaves it byte for byte as it was, Ctrl-Z and all.
  std::string path, name;
  const uint16_t err = trustedPath(wallFileName, path, name);
  dosCheck(err, name);
  DosFile f;
  dosCheck(f.openAppendHost(path), wallFileName);
  dosCheck(f.close(), wallFileName);
}

std::vector<std::string> wallOwnFiles() {
  std::string wallPath, logPath, name;
  if (trustedPath(wallFileName, wallPath, name) != dosOk) wallPath = dosHostPath(wallFileName);
  if (trustedPath(wallLogName, logPath, name) != dosOk) logPath = dosHostPath(wallLogName);
  const std::string wallDir = dosHostDirectory(wallPath);
  return {wallPath, logPath, dosHostJoin(wallDir, wallLockName), dosHostJoin(wallDir, wallTempName)};
}

std::string wallLineFor(std::string_view first, std::string_view last, char colorChar, std::string_view wallText) {
  // An empty last name (a caller known by one word) has no initial: a space
  // stands in its place. A zero byte there would be dropped by an ANSI
  // terminal, and the line would stand a column left of the others.
  const char initial = last.empty() ? ' ' : last[0];
  std::string nameField = std::string(first) + " " + initial + ". :";
  std::string line = "`%" + nameField;
  if (nameField.size() < 15) line.append(15 - nameField.size(), ' ');
  line += '`';
  line += colorChar;
  line += wallText;
  return line;
}

std::vector<std::string> wallLogEntryFor(std::string_view first, std::string_view last, std::string_view typedLine) {
  std::string entry = std::string(first) + " " + std::string(last);
  if (entry.size() < 25) entry.append(25 - entry.size(), ' ');
  entry += ' ';
  return {entry, std::string(typedLine), ""};
}

std::vector<std::string> trimmedWall(std::vector<std::string> lines) {
  if (lines.size() > wallLines) lines.erase(lines.begin(), lines.end() - wallLines);
  while (lines.size() < wallLines) lines.insert(lines.begin(), std::string());
  return lines;
}

bool changeWall(const WallChange& what) {
  const uint64_t deadline = platformHostMs() + wallLockWaitMs;
  std::string name;
  // The log is never replaced, so its lock is the same file for every node
  // of this directory.
  std::string logPath;
  const uint16_t logFound = trustedPath(wallLogName, logPath, name);
  dosCheck(logFound, name);
  DosFile log;
  dosCheck(log.openAppendHost(logPath), wallLogName);
  if (const uint16_t err = lockBy(log, deadline, what.waiting, what.giveUpIfLocked); err != dosOk) {
    if (err == dosLockViolation && what.giveUpIfLocked) return false;
    if (err == dosLockViolation) lockTimedOut(wallLogName);
    platformRunError(err, wallLogName);
  }
  // Door directories that share a wall through links each have their own
  // log: the lock beside the wall's real file puts all their saves in one
  // order, and guards the temporary file there. Always after the log's.
  std::string wallPath;
  const uint16_t wallFound = trustedPath(wallFileName, wallPath, name);
  dosCheck(wallFound, name);
  const std::string wallDir = dosHostDirectory(wallPath);
  const std::string lockPath = dosHostJoin(wallDir, wallLockName);
  const std::string tempPath = dosHostJoin(wallDir, wallTempName);
  DosFile wallLock;
  dosCheck(wallLock.openLockHost(lockPath), lockPath);
  if (const uint16_t err = lockBy(wallLock, deadline, what.waiting, what.giveUpIfLocked); err != dosOk) {
    if (err == dosLockViolation && what.giveUpIfLocked) return false;
    if (err == dosLockViolation) lockTimedOut(lockPath);
    platformRunError(err, lockPath);
  }
  // Another node may have changed the end of the log since the open.
  dosCheck(log.dropTrailingCtrlZ(), wallLogName);
  uint64_t logEnd = 0;
  dosCheck(log.size(logEnd), wallLogName);

  // Until the new wall is in place a failure takes the log entry back, so
  // that a change either happens whole or leaves both files as they were
  // (and the log never holds half an entry, as a full disk would leave).
  const auto failed = [&](uint16_t err, std::string_view fileName) {
    if (err == dosOk) return;
    log.truncate(logEnd);
    platformRunError(err, fileName);
  };
  if (!what.logEntry.empty()) {
    uint16_t err = dosOk;
    for (const std::string& l : what.logEntry) {
      if (err == dosOk) err = log.writeLine(l);
    }
    if (err == dosOk) err = log.sync();
    failed(err, wallLogName);
  }

  CurrentWall wall;
  failed(readCurrentWall(wallPath, what.newestLines, wall), wallFileName);
  if (what.change) what.change(wall.lines);
  failed(writeTempWall(tempPath, wall.lines, wall.mode), wallTempName);
  if (what.side.commit) {
    std::string sideName;
    const uint16_t err = what.side.commit(WallSideContext{wall.lines, wallDir}, sideName);
    if (err != dosOk) {
      dosDeleteHost(tempPath);
      failed(err, sideName);
    }
  }
  // The wall goes from its old version to the new one in one step.
  if (const uint16_t renamed = dosRenameHost(tempPath, wallPath); renamed != dosOk) {
    dosDeleteHost(tempPath);
    if (what.side.undo) what.side.undo();
    failed(renamed, wallFileName);
  }
  if (what.replaced) what.replaced(wall.lines);
  dosCheck(wallLock.close(), lockPath);
  dosCheck(log.close(), wallLogName);  // closing releases the lock
  return true;
}

uint16_t lockWallLog(DosFile& log, bool once, void (*waiting)()) {
  std::string path, name;
  if (const uint16_t err = trustedPath(wallLogName, path, name)) return err;
  if (const uint16_t err = log.openAppendHost(path)) return err;
  return lockBy(log, platformHostMs() + wallLockWaitMs, waiting, once);
}

uint16_t wallReadFileLines(const std::string& hostPath, std::vector<std::string>& lines, std::size_t most) {
  lines.clear();
  DosFile f;
  const uint16_t opened = f.openReadHost(hostPath);
  if (opened == dosFileNotFound) return dosOk;
  if (opened != dosOk) return opened;
  while (!f.atEof() && lines.size() < most) {
    std::string line;
    if (const uint16_t err = f.readLine(line)) return err;
    if (f.atEof() && line.empty()) break;
    lines.push_back(line);
  }
  return f.close();
}

uint16_t wallReplaceFile(const std::string& hostPath, const std::vector<std::string>& lines) {
  const std::string temp = hostPath + ".tmp";
  if (const uint16_t stale = dosDeleteHost(temp); stale != dosOk && stale != dosFileNotFound) return stale;
  uint32_t mode = 0;
  {
    DosFile old;
    if (old.openReadHost(hostPath) == dosOk) mode = old.mode();
  }
  if (const uint16_t err = writeTempWall(temp, lines, mode)) return err;
  if (const uint16_t err = dosRenameHost(temp, hostPath); err != dosOk) {
    dosDeleteHost(temp);
    return err;
  }
  return dosOk;
}

std::string wallBesidePath(std::string_view name, std::string& why) {
  std::string wallPath;
  if (trustedPath(wallFileName, wallPath, why) != dosOk) return "";
  why.clear();
  return dosHostJoin(dosHostDirectory(wallPath), name);
}

void saveWallLine(std::string_view first, std::string_view last, char colorChar, std::string_view wallText,
                  std::string_view typedLine, void (*waitingForLock)(), const WallSideStep& side) {
  const std::string line = wallLineFor(first, last, colorChar, wallText);
  // The new wall is the newest 12 lines and this one.
  changeWall(WallChange{.logEntry = wallLogEntryFor(first, last, typedLine),
                        .newestLines = wallLines - 1,
                        .change =
                            [&](std::vector<std::string>& lines) {
                              lines.push_back(line);
                              lines = trimmedWall(std::move(lines));
                            },
                        .waiting = waitingForLock,
                        .replaced =
                            [](const std::vector<std::string>& newWall) {
                              writeWallExportsFor(door.exports, door.bbsName.str(), newWall);
                            },
                        .side = side});
}

std::vector<std::string> visibleWall(std::vector<std::string> lines) {
  lines.resize(wallLines);
  return lines;
}

std::vector<std::string> wallWithout(std::vector<std::string> lines, int n) {
  lines = visibleWall(std::move(lines));
  if (n >= 1 && n <= wallLines) {
    lines.erase(lines.begin() + (n - 1));
    lines.insert(lines.begin(), std::string());
  }
  return lines;
}
