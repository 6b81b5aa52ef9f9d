/*
 * Words the end of the program for two places: a one-line report that adds the caller's name, and
 * the local screen, which gets a line of its own only for the two hang-up reasons. Both take the
 * hang-up wording from the same constants, so the report and the screen cannot differ. The
 * caller's name and the inactivity limit are read from the session record when the end is
 * reported, not when the door started.
 */
#include "door/report.h"

#include "door/session.h"
#include "platform/terminal/screen.h"

namespace {
constexpr const char* carrierDropped = "Carrier Dropped, returning to BBS.";
constexpr const char* stopSignal = "Hang-up or stop signal, returning to BBS.";

std::string reasonText(EndReason reason, std::string_view detail) {
  switch (reason) {
    case EndReason::done: return std::string(detail);
    case EndReason::commandFailed: return std::string(detail);
    case EndReason::carrierLost: return carrierDropped;
    case EndReason::stopSignal: return stopSignal;
    case EndReason::timeLimit: return "Time limit reached, returning to BBS.";
    case EndReason::inactivity:
      return "Inactivity limit of " + std::to_string(door.inactivityMinutes) + " minutes reached, returning to BBS.";
    case EndReason::ejected: return "The sysop ejected the caller, returning to BBS.";
    case EndReason::configError: return "ERROR: " + std::string(detail);
    case EndReason::runError:
    case EndReason::logonSignal:
    case EndReason::logonNoKeyboard:
    case EndReason::logonNoAnswer:
    case EndReason::localNoKeyboard: return std::string(detail);
  }
  // Reached only by a value outside the cases above, since each of them returns.
  return std::string(detail);
}

void showOnOwnLine(std::string_view text) {
  ScreenModel& screen = platformScreen();
  screen.lineEnd();
  screen.write(text);
  screen.lineEnd();
}
}  // namespace

uint8_t doorReportNode() { return door.nodeNumber == 0 ? 1 : door.nodeNumber; }

std::string doorEndReport(EndReason reason, std::string_view detail) {
  std::string text = reasonText(reason, detail);
  // Tested before the caller is added: an end with nothing to tell must stay empty, not become a
  // bare " (caller NAME)".
  if (text.empty()) return text;
  std::string caller = door.userFirstName.str();
  if (!door.userLastName.str().empty()) caller += " " + door.userLastName.str();
  if (!caller.empty()) text += " (caller " + caller + ")";
  return text;
}

void doorShowEnd(EndReason reason, std::string_view) {
  // Written on the screen itself, whatever the local display and the
  // screen file's emulator are doing: the sysop must see why.
  if (reason == EndReason::carrierLost) showOnOwnLine(carrierDropped);
  if (reason == EndReason::stopSignal) showOnOwnLine(stopSignal);
}
