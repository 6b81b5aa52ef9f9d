#include "door/status_line.h"

#include <string>
#include <string_view>

#include "console/video_adapter.h"
#include "door/color.h"
#include "door/environment.h"
#include "door/output.h"
#include "door/session.h"
#include "platform/host/clock.h"
#include "platform/host/program_end.h"
#include "platform/terminal/screen.h"

namespace {
// How long the sysop's farewell stays in view before the caller is sent
// back to the BBS.
constexpr uint32_t ejectNoticeShownMs = 500;
constexpr int timeColumn = 74;

std::string helpLine() {
  static constexpr const char* keys[] = {" F1=Help Toggel ", " F2=Chat ", " F7=+5Min ", " F8=-5Min ", " F10=Eject "};
  std::string s;
  for (const char* k : keys) {
    s += k;
    s += static_cast<char>(179);
  }
  return s;
}

// What the status functions change on the local screen and must put back.
struct SavedLocal {
  int x, y;
  uint8_t fore, back;
};

SavedLocal enterStatusRow() {
  ScreenModel& screen = platformScreen();
  SavedLocal saved{screen.whereX(), screen.whereY(), door.localFore, door.localBack};
  hideCursor();
  screen.setWindow(1, 1, 80, door.screenRows);
  localSetFore(door.statusFore);
  localSetBack(door.statusBack);
  return saved;
}

// Writes a text on the status row that may reach the last column. Writing
// the last cell of the bottom row would wrap the cursor and scroll the whole
// screen up a row (a four-digit time left does that at every refresh), so
// that cell is stored directly, and what goes beyond it is left out.
void writeToRowEnd(int column, std::string_view text) {
  ScreenModel& screen = platformScreen();
  screen.gotoXY(column, door.screenRows);
  for (char c : text) {
    if (column < ScreenModel::columns) {
      screen.writeChar(static_cast<uint8_t>(c));
    } else if (column == ScreenModel::columns) {
      screen.pokeCell(column, door.screenRows, static_cast<uint8_t>(c));
    }
    ++column;
  }
}

void leaveStatusRow(const SavedLocal& saved) {
  ScreenModel& screen = platformScreen();
  localSetFore(saved.fore);
  localSetBack(saved.back);
  screen.setWindow(1, 1, 80, door.screenRows - 1);
  screen.gotoXY(saved.x, saved.y);
  if (!door.localDisplayOff) showNormalCursor();
}
}  // namespace

void doorElapsed(uint64_t nowMs, uint64_t startMs, uint16_t& hours, uint16_t& minutes, uint16_t& seconds) {
  const uint64_t d = nowMs > startMs ? (nowMs - startMs) / 1000 : 0;
  hours = static_cast<uint16_t>(d / 3600);
  minutes = static_cast<uint16_t>(d / 60 % 60);
  seconds = static_cast<uint16_t>(d % 60);
}

namespace {
// The time used so far, by the monotonic clock: the time of day may jump
// (summer time, a clock set by hand) while the caller's minutes go on.
void elapsedSinceStart(uint16_t& hours, uint16_t& minutes, uint16_t& seconds) {
  doorElapsed(platformClock().monotonicMs(), door.startMs, hours, minutes, seconds);
}
}  // namespace

int16_t doorTimeLeft() {
  uint16_t h = 0, m = 0, s = 0;
  elapsedSinceStart(h, m, s);
  return static_cast<int16_t>(door.minutesLeft - (h * 60 + m) + door.timeAdjust);
}

uint64_t doorTimeUpMs() {
  const int32_t minutes = door.minutesLeft + door.timeAdjust;
  return door.startMs + (minutes > 0 ? static_cast<uint64_t>(minutes) * 60000 : 0);
}

void doorEndIfTimeUp() {
  if (doorTimeLeft() >= 1) return;
  showNormalCursor();
  doorWriteLn();
  platformEnd(EndReason::timeLimit, 0);
}

void doorUpdateStatus() {
  ScreenModel& screen = platformScreen();
  const SavedLocal saved = enterStatusRow();
  if (door.redrawStatus) {
    screen.gotoXY(1, door.screenRows);
    screen.clearEol();
    screen.write(door.userFirstName.str() + " " + door.userLastName.str());
    const std::string program = door.programName.str() + " - Node " + std::to_string(door.nodeNumber);
    screen.gotoXY(40 - static_cast<int>(program.size() / 2), door.screenRows);
    screen.write(program);
    door.redrawStatus = false;
  }
  uint16_t eh = 0, em = 0, es = 0;
  elapsedSinceStart(eh, em, es);
  doorEndIfTimeUp();
  // Shown as unsigned numbers, as the status row always did: the seconds
  // count down from 60 to 1 within each minute.
  const uint16_t shownMinutes =
      static_cast<uint16_t>(door.minutesLeft - 1 + door.timeAdjust - (eh * 60 + em));
  const uint16_t shownSeconds = static_cast<uint16_t>(60 - es);
  screen.gotoXY(timeColumn, door.screenRows);
  screen.clearEol();
  writeToRowEnd(timeColumn,
                std::to_string(shownMinutes) + ":" + (shownSeconds < 10 ? "0" : "") + std::to_string(shownSeconds));
  leaveStatusRow(saved);
}

void doorToggleHelp() {
  ScreenModel& screen = platformScreen();
  const SavedLocal saved = enterStatusRow();
  screen.gotoXY(1, door.screenRows);
  screen.clearEol();
  screen.write(helpLine());
  leaveStatusRow(saved);
  if (!door.helpToggle) {
    door.helpToggle = true;
  } else {
    door.redrawStatus = true;
    door.helpToggle = false;
  }
}

void doorEject() {
  doorWriteLn();
  doorWriteLn();
  doorSetColor(15, 0);
  doorWrite("The SYSOP has terminated the game and is returning you to the BBS!");
  doorTimeSlice();
  platformDelay(ejectNoticeShownMs);
  doorTimeSlice();
}
