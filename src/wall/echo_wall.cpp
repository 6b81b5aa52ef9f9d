/*
 * Connects the shared wall to a caller's visit and to the sysop's command. A visit sends the queue
 * and then imports under a budget, a save gets a step that queues its line, and the queue is sent
 * again afterwards. These share one set of settings, built at first use, while echoToss builds its
 * own from the keys it is given.
 */
#include "wall/echo_wall.h"

#include "door/session.h"
#include "door/watch.h"
#include "platform/host/calendar.h"
#include "platform/setup/sysop_report.h"
#include "wall/echo_send.h"
#include "wall/echo_toss.h"

namespace {
bool checked = false;
EchoSettings sessionSettings;

void reportImport(const EchoImportResult& r) {
  if (!r.problem.empty()) platformSysopReport("echo: the wall lines waiting cannot be taken: " + r.problem);
}
}  // namespace

const EchoSettings& echoSessionSettings() {
  // The flag is set even when the settings turn out wrong, so their problems are reported once and
  // not at each call.
  if (!checked) {
    checked = true;
    std::vector<std::string> problems;
    sessionSettings = echoSettingsFrom(door.echo, door.bbsName.str(), problems);
    for (const std::string& p : problems) platformSysopReport("echo: " + p + "; the wall is not shared this time");
  }
  return sessionSettings;
}

void echoVisitStart() {
  const EchoSettings& s = echoSessionSettings();
  if (!s.on) return;
  echoSendQueue(s, false);
  // The budget is tested before each message. A packet left half taken stays, and the next import
  // skips its saved messages by their keys.
  const EchoImportLimits limits{
      .maxMessages = echoVisitMessages, .maxMs = echoVisitMs, .waitForLocks = false, .waiting = nullptr};
  reportImport(echoImport(s, limits, EchoWallTarget{door.bbsName.str(), door.exports}));
}

WallSideStep echoSaveStep(std::string_view first, std::string_view last, char colorChar, std::string_view wallText) {
  const EchoSettings& s = echoSessionSettings();
  if (!s.on) return {};
  QueuedLine line;
  // Only the caller's part of the line is filled in here; serial and address keep their defaults
  // when it goes to echoQueueStep.
  line.savedAt = platformUnixSeconds();
  line.colorChar = colorChar;
  line.fromName = last.empty() ? std::string(first) : std::string(first) + " " + std::string(last);
  line.text = wallText;
  return echoQueueStep(s, line);
}

void echoAfterSave() {
  const EchoSettings& s = echoSessionSettings();
  if (s.on) echoSendQueue(s, true, doorWatch);
}

int echoToss(const EchoKeys& keys, std::string_view bbsName, const std::vector<ExportLine>& exports, std::string& out) {
  std::vector<std::string> problems;
  const EchoSettings s = echoSettingsFrom(keys, bbsName, problems);
  // Tested before s.on so that a missing ECHOAREA gets its own message instead of a list of
  // problems.
  if (!keys.on()) {
    out = "scrawlmark: --echo-toss: ECHOAREA is not set in the control file; the wall is not shared\n";
    return exitConfigurationError;
  }
  if (!s.on) {
    for (const std::string& p : problems) out += "scrawlmark: --echo-toss: " + p + "\n";
    return exitConfigurationError;
  }
  const EchoSendResult sent = echoSendQueue(s, true);
  // Default limits set no bound on messages or time, and held wall locks are waited for.
  const EchoImportResult in = echoImport(s, EchoImportLimits{}, EchoWallTarget{std::string(bbsName), exports});
  reportImport(in);
  out = "scrawlmark: echo " + s.area + ": " + std::to_string(sent.sent) + " sent, " + std::to_string(sent.left) +
        " still queued; " + std::to_string(in.shown) + " taken onto the wall, " + std::to_string(in.logged) +
        " past the day's limit (logged), " + std::to_string(in.duplicates) + " seen before, " +
        std::to_string(in.badPackets) + " bad packets set aside\n";
  if (!sent.problem.empty()) out += "scrawlmark: lines stay queued: " + sent.problem + "\n";
  if (!in.problem.empty()) out += "scrawlmark: mail waiting cannot be taken: " + in.problem + "\n";
  // Busy outranks a send problem: both are written to out, but the exit code is echoExitBusy.
  if (in.busy) {
    out += "scrawlmark: the point's mail is busy (the tosser is at it); try again later\n";
    return echoExitBusy;
  }
  // Bad packets set aside do not change the exit code; only a problem text does.
  return sent.problem.empty() && in.problem.empty() ? 0 : 1;
}

void echoResetSession() {
  checked = false;
  sessionSettings = EchoSettings{};
}
