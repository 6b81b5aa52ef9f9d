#pragma once
// A door directory looked over before callers come (--check): the control
// file and the drop file this node would read, the wall's files, the
// exports, the error log and the line settings, each judged the way the
// door itself would use it, without changing anything, opening a FIFO or a
// device, or following a link that is not the sysop's.
#include <string>
#include <string_view>
#include <vector>

struct DoorCheckFinding {
  // A note tells something worth knowing; a problem stops the door or a
  // save.
  enum class Level { note, problem };
  Level level;
  std::string text;
};

// The findings in order, every check run (the door's switches /N, /P and
// /M taken from the program's arguments as the door takes them).
std::vector<DoorCheckFinding> doorCheck(std::string_view ctlFileName);
// One line each, then "ok" when the door would run; the exit code: 0, or
// exitConfigurationError when there is a problem.
int doorCheckPrint(const std::vector<DoorCheckFinding>& findings, std::string& out);

// The start of a visit: what would stop a save is told on standard error
// and in the error log now, not when the caller has typed a line. The
// visit goes on.
void reportWallWriteProblems();
