#include "wall/wall_file.h"

#include "platform/dos_file.h"

namespace {
DosFile wallReader;

// All lines of the wall as it stands, by the text-file rules.
std::vector<std::string> readWholeWall() {
  DosFile f;
  dosCheck(f.openRead(wallFileName), wallFileName);
  std::vector<std::string> lines;
  std::string line;
  for (;;) {
    dosCheck(f.readLine(line), wallFileName);
    if (f.atEof() && line.empty()) break;
    lines.push_back(line);
    if (f.atEof()) break;
  }
  dosCheck(f.close(), wallFileName);
  return lines;
}

// Writes the new wall beside the old one and puts it in place in one step.
void replaceWall(const std::vector<std::string>& lines) {
  uint32_t mode = 0;
  {
    DosFile old;
    if (old.openRead(wallFileName) == dosOk) mode = old.mode();
  }
  DosFile temp;
  dosCheck(temp.create(wallTempName), wallTempName);
  // The new wall keeps the permissions the sysop gave the old one.
  if (mode != 0) temp.setMode(mode);
  for (const std::string& l : lines) dosCheck(temp.writeLine(l), wallTempName);
  dosCheck(temp.sync(), wallTempName);
  dosCheck(temp.close(), wallTempName);
  const uint16_t err = dosRename(wallTempName, wallFileName);
  if (err != dosOk) {
    dosDelete(wallTempName);
    dosCheck(err, wallFileName);
  }
}
}  // namespace

void openWallForReading() { dosCheck(wallReader.openRead(wallFileName), wallFileName); }

std::string readWallLine() {
  std::string line;
  dosCheck(wallReader.readLine(line), wallFileName);
  return line;
}

void closeWall() {
  if (wallReader.isOpen()) dosCheck(wallReader.close(), wallFileName);
}

void openWallForAppend() {
  DosFile f;
  dosCheck(f.openAppend(wallFileName), wallFileName);
  dosCheck(f.close(), wallFileName);
}

std::string wallLineFor(std::string_view first, std::string_view last, char colorChar, std::string_view wallText) {
  // An empty last name has no initial; the name field then holds a zero
  // byte in its place, as it always has.
  const char initial = last.empty() ? '\0' : last[0];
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

void saveWallLine(std::string_view first, std::string_view last, char colorChar, std::string_view wallText,
                  std::string_view typedLine) {
  // The log is never replaced, so its lock is the same file for every node.
  DosFile log;
  dosCheck(log.openAppend(wallLogName), wallLogName);
  dosCheck(log.lockExclusive(), wallLogName);
  // Another node may have changed the end of the log since the open.
  dosCheck(log.dropTrailingCtrlZ(), wallLogName);
  for (const std::string& l : wallLogEntryFor(first, last, typedLine)) dosCheck(log.writeLine(l), wallLogName);
  dosCheck(log.sync(), wallLogName);

  std::vector<std::string> lines = readWholeWall();
  lines.push_back(wallLineFor(first, last, colorChar, wallText));
  replaceWall(trimmedWall(std::move(lines)));
  dosCheck(log.close(), wallLogName);  // closing releases the lock
}
