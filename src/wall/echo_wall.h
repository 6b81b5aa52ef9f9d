#pragma once
// The shared wall in a visit and for the sysop: the session's echo
// settings, what a visit does at its start and after a save, and
// --echo-toss. Without ECHOAREA all of it does nothing.
#include <string>
#include <string_view>
#include <vector>

#include "config/control_file.h"
#include "wall/echo_settings.h"
#include "wall/wall_file.h"

// A visit takes at most this much of the waiting mail before the wall is
// shown; the rest comes next time or by --echo-toss.
constexpr std::size_t echoVisitMessages = 200;
constexpr uint64_t echoVisitMs = 1000;
// --echo-toss: the point's busy flag is held by the tosser; try again later.
constexpr int echoExitBusy = 75;

// The session's settings, checked at the first use; wrong keys are
// reported once and leave the shared wall off for the visit.
const EchoSettings& echoSessionSettings();
// The start of a visit: the queue is sent, then waiting lines are taken in,
// within the visit's budget, never waiting for a lock someone holds.
void echoVisitStart();
// The step that queues a caller's saved line with its save (nothing when
// the wall is not shared).
WallSideStep echoSaveStep(std::string_view first, std::string_view last, char colorChar, std::string_view wallText);
// After a save: the queue is sent.
void echoAfterSave();

// --echo-toss for the door directory's control file: sends the queue, takes
// in everything waiting, and says what it did on out. The exit code: 0,
// echoExitBusy, exitConfigurationError when the keys are wrong (or there is
// no ECHOAREA), 1 when mail or lines were stuck.
int echoToss(const EchoKeys& keys, std::string_view bbsName, const std::vector<ExportLine>& exports, std::string& out);

// Tests: the session's settings are checked again at the next use.
void echoResetSession();
