#pragma once
// Reports for a sysop who is not watching the local screen. BBS software
// that runs doors headless collects their standard error in its own log, so
// every reason the door gives for stopping (an ERROR: line, a run-time error,
// a lost carrier, the time limit ...) is also written there, one line each:
//
//   scrawlmark: node N: TEXT
//
// and, when the control file names one, appended to an error log with the
// date and time in front. Standard error is left alone while it is the
// caller's line or the terminal the sysop's screen is drawn on: the caller
// must never see these lines, and the sysop already sees the screen.
// Writing never waits: what a full pipe will not take is dropped.
#include <cstdint>
#include <string>
#include <string_view>

// Sends one report (a CP437 text; it is shown in UTF-8, control bytes left
// out) to standard error and to the error log.
void platformSysopReport(std::string_view text);

// The node number for the reports' prefix: a function of the door's,
// asked at each report; 0 (or no function) leaves "node N: " out, as for
// the program's own commands that run without a node.
void platformSetReportNodeSource(uint8_t (*nodeNumber)());

// The error log's name (as the control file writes it; a DOS name works
// too); empty takes SCRAWLMARK_ERRORLOG's, and without that there is no
// log. The file is created when missing, opened and closed for every line,
// reached through links only by the rule of dosTrustedHostPath (on every
// part of its path), never a FIFO or a device.
void platformSetErrorLog(std::string_view fileName);
const std::string& platformErrorLogName();
// Why the error log cannot be written ("" when it can, or when there is
// none), found without opening or creating it.
std::string platformErrorLogProblem();

// Puts /dev/null on standard input, output and error where they are closed,
// so that no file the door opens later lands on them (a report would then
// go into the wall or the log). Runs first thing in the program; also makes
// sure SIGPIPE cannot end it when standard error is a pipe nobody reads,
// nor SIGXFSZ when a write meets a file-size limit (the write fails).
void platformGuardStandardDescriptors();

// For the run-time error report, which is made while the sysop's screen is
// still up but is shown after it is gone: decides now (while the caller's
// line is still open to compare with) and writes the error log now, and
// holds the standard-error line for platformSysopReportHeld.
void platformSysopReportLater(std::string_view text);
// Writes the line held by platformSysopReportLater, if any.
void platformSysopReportHeld();
// The program end's report: at once, or held for after the sysop's
// terminal is put back.
void platformSysopEndReport(std::string_view text, bool afterTerminal);

// Tests: forget the node source, the error log and a held line.
void platformResetSysopReport();
