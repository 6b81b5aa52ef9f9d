#include "door/environment.h"

#include <array>
#include <string>
#include <vector>

#include "console/local_console.h"
#include "door/color.h"
#include "door/input.h"
#include "door/output.h"
#include "door/session.h"
#include "comm/port_layer.h"
#include "platform/host/clock.h"
#include "platform/setup/line_config.h"
#include "platform/bios/registers.h"

namespace {
// How long a terminal that speaks RIP is given to start its answer to the
// query before the door reads what came.
constexpr uint32_t ripAnswerStartMs = 222;
constexpr std::array<const char*, 7> multitaskerMessages = {
    "No Multiplexer Detected", "DESQview Detected",          "Windows 3.xx Detected", "OS/2 Detected",
    "Win/NT Detected",         "Dos 5.0 with Network Detected", "Dos 5.0+ Detected",
};

CpuRegisters call(uint8_t intNo, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  CpuRegisters r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  platformIntr(intNo, r);
  return r;
}
}  // namespace

void detectMultitasker() {
  door.multitasker = multitaskerNone;
  bool os2 = false;
  bool windowsNt = false;
  bool windows = false;
  uint8_t trueMajor = 0;

  const bool desqview = call(0x21, 0x2B01, 0, 0x4445, 0x5351).al() != 0xFF;
  if (!desqview) {
    const uint8_t al = call(0x2F, 0x1600).al();
    windows = !(al == 0x00 || al == 0x01 || al == 0x80 || al == 0xFF);
  }
  if (!desqview && !windows) {
    const uint8_t major = call(0x21, 0x3000).al();
    if (major == 10 || major == 20) os2 = true;
    if (!os2 && major >= 5 && major <= 9) {
      const CpuRegisters r = call(0x21, 0x3306);
      if (r.bx == 0x3205) windowsNt = true;
      trueMajor = r.bl();
    }
  }
  if (desqview) door.multitasker = multitaskerDesqview;
  else if (windows) door.multitasker = multitaskerWindows;
  else if (os2) door.multitasker = multitaskerOs2;
  else if (windowsNt) door.multitasker = multitaskerWindowsNt;
  else if (trueMajor >= 5) door.multitasker = multitaskerDosNetwork;
}

void doorReportMultitasker() {
  doorSetColor(2, 0);
  const uint8_t kind = door.multitasker;
  conStdWriteLn(kind < multitaskerMessages.size() ? multitaskerMessages[kind] : multitaskerMessages[0]);
  doorTimeSlice();
}

void doorTimeSlice() {
  switch (door.multitasker) {
    case multitaskerDesqview:
      call(0x15, 0x101A);
      call(0x15, 0x1000);
      call(0x15, 0x1025);
      break;
    case multitaskerWindows:
    case multitaskerOs2:
    case multitaskerWindowsNt:
    case multitaskerDosNetwork:
      call(0x2F, 0x1680);
      break;
    default:
      call(0x28, 0);
      break;
  }
}

bool doorDetectRip() {
  if (door.localMode) return false;
  doorSendRemote("\x1b[0;30m\r\n");
  conStdWriteLn();
  conStdWriteLn("Checking for RIP");
  doorSendRemote("\x1b[!");
  platformDelay(ripAnswerStartMs);
  std::string reply;
  uint16_t polls = 0;
  uint16_t bytes = 0;
  door.lastKeyRemote = false;
  do {
    uint8_t c = 0;
    ++polls;
    if (!doorCarrierPresent()) doorCarrierLost();
    if (doorReadRemoteKey(c)) door.lastKeyRemote = true;
    if (c != 0) {
      if (reply.size() < 255) reply.push_back(static_cast<char>(c));
      ++bytes;
    } else if (polls % 50 == 0) {
      doorTimeSlice();
    }
    platformDelay(2);
  } while (!(polls > 666 || bytes > 13));
  const bool rip = reply.rfind("RIP", 0) == 0;
  if (rip) {
    conStdWriteLn("Rip Detected");
    uint8_t dropped = 0;
    if (doorReadRemoteKey(dropped)) door.lastKeyRemote = true;
  }
  doorWriteLn();
  return rip;
}

bool doorDetectUtf8() {
  if (door.localMode) return false;
  // A terminal that does not speak RIP is still inside the query's control
  // sequence, which has no final byte, and would take the next character as
  // part of it: ESC ends whatever sequence is open and "[0m" makes it a
  // harmless one. Then the cursor is reported from the start of the line,
  // "é" is sent in UTF-8 and the cursor reported again: a UTF-8 terminal
  // moved one column, a terminal that draws each byte two.
  platformWatchCursorReports(door.comPort, 2);
  doorSendRemote("\x1b[0m\r\x1b[6n\xC3\xA9\x1b[6n");
  constexpr uint32_t stepMs = 10;
  std::vector<CursorPosition> at;
  bool answered = false;
  for (uint32_t waited = 0; !answered && waited < utf8AnswerLimitMs; waited += stepMs) {
    if (!doorCarrierPresent()) doorCarrierLost();
    platformDelay(stepMs);
    answered = platformCursorReports(door.comPort, at);
  }
  platformEndCursorReportWait(door.comPort);
  // The test character goes again, on every kind of terminal.
  doorSendRemote("\r  \r");
  return answered && at[1].row == at[0].row && at[1].column == at[0].column + 1;
}
