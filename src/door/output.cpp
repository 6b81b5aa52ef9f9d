#include "door/output.h"

#include <algorithm>

#include "comm/port_layer.h"
#include "config/drop_file.h"
#include "console/ansi_emulator.h"
#include "door/color.h"
#include "door/session.h"
#include "platform/setup/line_config.h"
#include "platform/host/program_end.h"
#include "platform/terminal/screen.h"

namespace {
constexpr std::size_t maxText = 255;

// A text is at most 255 characters, as a string of the door's always was.
std::string_view cut(std::string_view text) { return text.substr(0, maxText); }

// With the local display off nothing is drawn, but the cursor still moves as
// if it had been, so that code reading the cursor position (the chat's line
// handling and word wrap) keeps working. A run of characters moves it right
// in one step, which the console ignores when it would pass the window's
// edge; a carriage return, line feed or backspace moves it as the console
// would.
void advanceCursor(std::string_view text) {
  ScreenModel& screen = platformScreen();
  int run = 0;
  auto moveRight = [&] {
    if (run > 0) screen.gotoXY(screen.whereX() + run, screen.whereY());
    run = 0;
  };
  for (char c : text) {
    switch (c) {
      case '\r': moveRight(); screen.gotoXY(1, screen.whereY()); break;
      case '\n': moveRight(); screen.gotoXY(screen.whereX(), screen.whereY() + 1); break;
      case '\b': moveRight(); screen.gotoXY(screen.whereX() - 1, screen.whereY()); break;
      case '\a': break;
      default: ++run; break;
    }
  }
  moveRight();
}

// Shows on the sysop's screen what the caller is sent: `sent` holds the
// caller's bytes, which for a whole line are the text and its CR LF within
// a text's 255 characters. The ANSI emulator interprets exactly those
// bytes; with the local display off only the cursor moves, and plain text
// is written as it stands; a whole line then ends as the console ends one.
void showLocally(std::string_view text, std::string_view sent, bool wholeLine) {
  if (door.localDisplayOff) {
    advanceCursor(text);
  } else if (door.useLocalAnsi) {
    // A whole line's end is among the bytes; byte by byte, as a screen
    // file is shown, without a copy of the text. Nobody would see what the
    // emulator draws on a door without the sysop's screen.
    if (door.headless) return;
    for (char c : sent) ansiLocalChar(static_cast<uint8_t>(c));
    return;
  } else {
    platformScreen().write(text);
  }
  if (wholeLine) platformScreen().lineEnd();
}

void showLocally(std::string_view text) { showLocally(text, text, false); }
}  // namespace

void doorSendRemote(std::string_view text) {
  if (!doorCarrierPresent()) doorCarrierLost();
  for (char c : text) comSendChar(static_cast<uint8_t>(c));
}

void doorCarrierLost() { platformEnd(EndReason::carrierLost, 0); }

void doorNoLocalKeyboard() {
  // A drop file that names no port (DOOR.SYS's COM0:) asks for a session
  // at the keyboard; headless, nobody can answer it, and the sysop should
  // learn that it was the drop file's doing, not a caller's hang-up.
  const std::string dropFile = dropFileName(door.bbsType, door.nodeNumber, "");
  if (dropFile.empty()) doorCarrierLost();
  const std::string why =
      "The drop file " + dropFile + " asked for a local session, and there is no local keyboard; returning to BBS.";
  ScreenModel& screen = platformScreen();
  screen.lineEnd();
  screen.write(why);
  screen.lineEnd();
  platformEnd(EndReason::localNoKeyboard, 0, why);
}

void doorWriteChar(uint8_t ch) {
  if (!door.localMode) comSendChar(ch);
  showLocally(std::string_view(reinterpret_cast<const char*>(&ch), 1));
}

void doorWriteBytes(std::string_view bytes) {
  // Without the sysop's screen the emulator's side is skipped, so the run
  // goes to the caller in one loop; otherwise the sysop's screen follows
  // the caller's byte by byte, as it always has.
  if (door.headless && door.useLocalAnsi && !door.localDisplayOff) {
    if (!door.localMode) {
      for (char c : bytes) comSendChar(static_cast<uint8_t>(c));
    }
    return;
  }
  for (char c : bytes) doorWriteChar(static_cast<uint8_t>(c));
}

void doorWrite(std::string_view text) {
  const std::string_view shown = cut(text);
  if (!door.localMode) doorSendRemote(shown);
  showLocally(shown);
}

void doorWriteLn(std::string_view text) {
  const std::string_view copy = cut(text);
  std::string withEnd(copy);
  withEnd += "\r\n";
  withEnd.resize(std::min(withEnd.size(), maxText));
  if (!door.localMode) doorSendRemote(withEnd);
  showLocally(copy, withEnd, true);
}

void doorClearScreen() {
  // The home after the clear puts the caller's cursor at the top left, where
  // the sysop's screen has it: many terminals clear without moving it.
  if (!door.localMode) doorSendRemote("\x1b[2J\x1b[H");
  if (door.localDisplayOff) {
    localSetFore(door.statusFore);
    localSetBack(door.statusBack);
  }
  ScreenModel& screen = platformScreen();
  screen.clearWindow();
  if (door.localDisplayOff) {
    screen.gotoXY(static_cast<int>((80 - door.programName.size()) / 2), 10);
    screen.write(door.programName);
    screen.gotoXY(26, 12);
    screen.write("Local screen mode turned off.");
    screen.gotoXY(1, 1);
  }
}

void doorClearEol() {
  if (!door.localMode) doorSendRemote("\x1b[K");
  platformScreen().clearEol();
}

std::string doorNumberText(int16_t number) { return std::to_string(number); }
