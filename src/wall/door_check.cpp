/*
 * Looks over a door's configuration and files by running a fixed table of check functions, which
 * append notes and problems to one shared CheckRun. The checks take their settings from the global
 * session that reading the control file fills, so they pass nothing to each other directly. The
 * collected findings are then turned into text and an exit code, where problems alone decide
 * failure. The wall and screen file tests are also used at the start of a visit, where the result
 * goes to the sysop's report instead of a list.
 */
#include "wall/door_check.h"

#include "config/control_file.h"
#include "config/drop_file.h"
#include "door/session.h"
#include "door/startup.h"
#include "platform/files/dos_file.h"
#include "platform/setup/line_config.h"
#include "platform/setup/sysop_report.h"
#include "wall/echo_settings.h"
#include "wall/export_wall.h"
#include "wall/screen_file.h"
#include "wall/wall_file.h"

namespace {
// Carries the input and the growing result through the checks. The file name is a view, so the
// caller's text must outlive the run.
struct CheckRun {
  std::string_view ctlFileName;
  std::vector<DoorCheckFinding> findings;

  void note(std::string text) { findings.push_back({DoorCheckFinding::Level::note, std::move(text)}); }
  void problem(std::string text) { findings.push_back({DoorCheckFinding::Level::problem, std::move(text)}); }
};

// The control file as the door reads it, with the command line; what it
// sets stays in the session for the checks after it.
void checkControlFile(CheckRun& run) {
  ControlFields fields = doorControlFields();
  ControlFileRead read;
  if (!readControlLines(run.ctlFileName, fields, read)) {
    run.problem("Configuration file, " + read.ctlName + ", is missing! (looked in " + read.lookedIn + " for " +
                read.ctlName + " and lintel.ctl)");
    // Only this check ends here: doorCheck still runs the others, on whatever the session holds
    // without a control file.
    return;
  }
  run.note("reads the control file " + read.hostPath);
  for (const ControlFileRead::Found& found : read.problems) {
    const std::string text = describeControlProblem(found.problem, read.hostPath, found.lineNumber);
    // An unknown key is only a note, so it leaves the exit code at 0; other faults in the file
    // count as problems.
    if (found.problem.unknownKey) {
      run.note(text);
    } else {
      run.problem("Invalid parameter: " + text);
    }
  }
  const std::string charset = platformCallerCharsetSetting();
  uint8_t ignored = 0;
  // Only the return value matters here; the parsed charset is thrown away. An empty setting counts
  // as not set and is passed over without a note.
  if (!charset.empty() && !charsetFromWord(charset, ignored)) {
    run.note("SCRAWLMARK_CHARSET=" + charset + " is not cp437, utf8 or auto; the door ignores it");
  }
}

// The drop file this node would read. Between calls there usually is none.
void checkDropFile(CheckRun& run) {
  const std::string name = dropFileName(door.bbsType, door.nodeNumber, door.dropFilePath.str());
  // An empty name means that this BBS type has no drop file, which is normal and so only noted;
  // type 1 gets its own wording because the name is then typed in.
  if (name.empty()) {
    run.note(door.bbsType == 1 ? "BBSTYPE LOCAL (or /L): no drop file; the door asks for the caller's name at the "
                                 "local keyboard"
                               : "BBS type " + std::to_string(door.bbsType) + " reads no drop file");
    return;
  }
  DosFile file;
  const uint16_t err = file.openRead(name);
  // A missing file or directory leaves the result ok; other open errors, such as a refused access,
  // fall through to the problem below.
  if (err == dosFileNotFound || err == dosPathNotFound) {
    run.note("the drop file: " + dosOpenProblem(err, name) + " now (the BBS writes it for each call)");
    return;
  }
  if (err != dosOk) {
    run.problem("the drop file: " + dosOpenProblem(err, name));
    return;
  }
  std::string line;
  // Opening can succeed where reading fails, so the file is read to its end. The lines themselves
  // are discarded: their contents are not judged here.
  while (!file.atEof()) {
    if (const uint16_t readErr = file.readLine(line, DosFile::LineEnds::dosOrUnix); readErr != dosOk) {
      run.problem("the drop file " + dosAbsoluteHostPath(name) + " cannot be read through: " +
                  dosOpenProblem(readErr, name));
      return;
    }
  }
  run.note("the drop file " + dosAbsoluteHostPath(name) + " is there and can be read");
}

void checkWallFiles(CheckRun& run) {
  // Asks the same function as reportWallWriteProblems, so the check and the start of a visit judge
  // the wall's files alike.
  for (std::string& problem : wallWriteProblems()) run.problem(std::move(problem));
}

// The screen file as the door opens it; "" when it can.
std::string screenFileProblem() {
  DosFile file;
  const uint16_t err = file.openRead(screenFileName);
  return err == dosOk ? "" : dosOpenProblem(err, screenFileName);
}

void checkScreenFile(CheckRun& run) {
  if (const std::string problem = screenFileProblem(); !problem.empty()) run.problem("the screen file: " + problem);
}

void checkExports(CheckRun& run) {
  // A bad export does not end the loop, so one run lists the trouble of each configured target.
  for (const ExportLine& target : door.exports) {
    const std::string problem = wallExportProblem(target);
    if (!problem.empty()) run.problem("EXPORT " + target.format + " " + target.path + ": " + problem);
  }
}

void checkErrorLog(CheckRun& run) {
  const std::string problem = platformErrorLogProblem();
  if (!problem.empty()) run.problem("the error log " + platformErrorLogName() + " cannot be written: " + problem);
}

// The shared wall: its keys, and the tosser's directories as the door's
// user finds them.
void checkEcho(CheckRun& run) {
  // Without the echo keys switched on, nothing is reported, not even a note.
  if (!door.echo.on()) return;
  const std::vector<std::string> problems = echoCheckProblems(door.echo, door.bbsName.str());
  for (const std::string& problem : problems) run.problem("the shared wall: " + problem);
  // The summary note appears only when neither the keys nor the directories gave a problem, so it
  // never stands beside a complaint about the same settings.
  if (problems.empty()) {
    run.note("the wall is shared in echo " + door.echo.area + " as " + door.echo.address + "; inbound " +
             door.echo.inbound + ", outbound " + door.echo.outbound);
  }
}

void checkLineSettings(CheckRun& run) {
  for (std::string& problem : platformLineSettingProblems()) run.problem(std::move(problem));
}

// In this order: the control file first, since the others use what it
// sets. A new check is one more function here.
constexpr void (*doorChecks[])(CheckRun&) = {
    checkControlFile, checkDropFile, checkWallFiles, checkScreenFile, checkExports, checkErrorLog, checkEcho,
    checkLineSettings,
};
}  // namespace

std::vector<DoorCheckFinding> doorCheck(std::string_view ctlFileName) {
  CheckRun run{ctlFileName, {}};
  for (void (*check)(CheckRun&) : doorChecks) check(run);
  // The explicit move is needed because a member of a local object is not moved on return by
  // itself; without it the whole list would be copied.
  return std::move(run.findings);
}

// Appends to out without clearing it. Two notes and one problem give three lines, then "not ok: 1
// problem" and exitConfigurationError; notes alone, or no findings, end in "ok" and 0.
int doorCheckPrint(const std::vector<DoorCheckFinding>& findings, std::string& out) {
  int problems = 0;
  for (const DoorCheckFinding& f : findings) {
    const bool problem = f.level == DoorCheckFinding::Level::problem;
    problems += problem ? 1 : 0;
    out += (problem ? "problem: " : "note: ") + f.text + "\n";
  }
  out += problems == 0 ? "ok\n" : "not ok: " + std::to_string(problems) + (problems == 1 ? " problem\n" : " problems\n");
  return problems == 0 ? 0 : exitConfigurationError;
}

void reportWallWriteProblems() {
  for (const std::string& problem : wallWriteProblems()) platformSysopReport("a save would fail: " + problem);
  if (const std::string problem = screenFileProblem(); !problem.empty()) {
    platformSysopReport("File " + std::string(screenFileName) + " missing: " + problem);
  }
}
