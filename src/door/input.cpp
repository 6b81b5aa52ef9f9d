#include "door/input.h"

#include "comm/port_layer.h"
#include "door/environment.h"
#include "door/inactivity.h"
#include "door/output.h"
#include "door/session.h"
#include "door/sysop_keys.h"
#include "door/status_line.h"
#include "door/watch.h"
#include "platform/host/clock.h"
#include "platform/host/idle.h"
#include "platform/terminal/keyboard.h"
#include "platform/lines/line.h"
#include "platform/host/program_end.h"

namespace {
constexpr std::size_t maxLine = 255;
}

bool doorReadRemoteKey(uint8_t& key) {
  if (!comCharWaiting()) return false;
  key = comReceiveChar();
  return true;
}

void doorReadLocalKey(uint8_t& key) {
  key = platformReadKey();
  if (key == 0 && platformKeyPressed()) {
    key = platformReadKey();
    doorSysopKey(key);
  }
}

void doorWaitKey(uint8_t& key) {
  bool firstPass = true;
  door.pollCount = 0;
  uint8_t working = 0;
  uint8_t result = 0;
  door.lastKeyRemote = false;
  do {
    if (!door.localMode) {
      if (!doorCarrierPresent()) doorCarrierLost();
      if (doorReadRemoteKey(working)) door.lastKeyRemote = true;
    } else if (platformHangupSignalled()) {
      // A local session has no carrier to lose, but its terminal can close
      // (SIGHUP) or the system can ask it to stop (SIGTERM): it ends the
      // same way, at a wait and never in the middle of a save.
      platformEnd(EndReason::stopSignal, 0);
    } else if (!platformKeyboardPresent()) {
      // Nor can it wait for keys that nobody can type (no sysop's terminal,
      // or it closed): that is its hang-up.
      doorNoLocalKeyboard();
    }
    if (platformKeyPressed()) doorReadLocalKey(working);
    if (working != 0) {
      result = working;
      doorNoteActivity();
    } else {
      // The door really waits now: what it wrote before (the echo of the
      // last key, a prompt) leaves at once rather than at the first time
      // slice a hundred passes on. A key already waiting (typing ahead, a
      // flood) lets the output gather into large writes instead.
      if (firstPass) platformFlushAll();
      if (door.pollCount % 100 == 99) {
        // The release may sleep until something comes or the next thing
        // the door does by the clock is due.
        platformSetIdleDue(doorNextDueMs());
        doorTimeSlice();
        doorCheckInactivity();
        // A release may sleep half a second, so the passes between two
        // refreshes can take seconds: the status row and the time limit
        // also follow the clock, and are refreshed when its second moved.
        doorStatusByClock(false);
      }
    }
    firstPass = false;
    // The pass counter wraps like the 16-bit integer it is.
    door.pollCount = static_cast<int16_t>(static_cast<uint16_t>(door.pollCount) + 1u);
    if (door.statusLineOn) {
      if (door.pollCount == 1) {
        doorStatusByClock(true);
      } else if (door.pollCount > 1000) {
        door.pollCount = 0;
      }
    }
  } while (result == 0);
  key = result;
}

void doorGetKey(uint8_t& key) {
  do {
    doorWaitKey(key);
  } while (key == 1 || key == 14);
}

bool doorIsLatinLetter(uint8_t key) {
  // Code page 437's accented Latin letters (and the signs among them) sit
  // together from 80h to A5h; the sharp s stands among the Greek letters.
  return (key >= 0x80 && key <= 0xA5) || key == 0xE1;
}

void doorGetTextKey(uint8_t& key) {
  doorGetKey(key);
  // Today's terminals send DEL for the Backspace key; nobody means to type
  // a DEL into a line.
  if (key == 127) key = 8;
  const bool text = key == 8 || key == 9 || key == 13 || (key >= 32 && key <= 126) ||
                    (door.keepLetters && doorIsLatinLetter(key));
  if (!text) key = '.';
}

void doorTakeStacked(std::string& command) {
  command.clear();
  if (door.stackedInput.empty()) return;
  const std::string all = door.stackedInput.str();
  const std::size_t semi = all.find(';');
  if (semi == std::string::npos) {
    command = all;
    door.stackedInput.clear();
  } else {
    command = all.substr(0, semi);
    door.stackedInput = all.substr(semi + 1);
  }
}

void doorInputLine(std::string& line) {
  line.clear();
  doorTakeStacked(line);
  if (!line.empty()) {
    doorWrite(line);
  } else {
    uint8_t c = 0;
    do {
      doorGetTextKey(c);
      if (c != 8 && c != 13) {
        if (line.size() < maxLine) line.push_back(static_cast<char>(c));
        doorWrite(std::string(1, static_cast<char>(c)));
      }
      if (c == 8 && !line.empty()) {
        line.pop_back();
        doorWrite("\b \b");
      }
    } while (c != 13);
    if (line.find(';') != std::string::npos && door.commandStacking) {
      door.stackedInput = line;
      doorTakeStacked(line);
    }
  }
  doorWriteLn();
}

void doorPortOpen(int32_t rate) {
  // A preset FOSSIL port was opened before the door and is left open after.
  fossilPreset = door.fossilPreset;
  if (door.useFossil) {
    comSelectFossil();
  } else {
    comSelectUart();
  }
  comOpen(door.comPort);
  comSetRate(rate);
  door.portOpen = true;
}

void doorPortShutdown() {
  if (door.portOpen) comDrainOutput();
  if (!door.fossilPreset) comClose(door.comPort);
  door.portOpen = false;
}
