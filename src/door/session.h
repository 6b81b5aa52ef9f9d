#pragma once
// The one process-wide record of the session: who is calling, from which
// BBS, over which port, with which terminal, and the door's own switches.
#include <array>
#include <cstdint>

#include "config/control_file.h"
#include "platform/text/bounded_text.h"

struct DoorSession {
  // Caller and BBS.
  uint8_t bbsType = 0;
  Text<30> userFirstName;
  Text<30> userLastName;
  uint16_t securityLevel = 0;
  int16_t minutesLeft = 0;
  uint8_t comPort = 0;
  int32_t baudRate = 0;
  uint8_t nodeNumber = 0;
  bool localMode = false;
  uint8_t graphicsMode = 0;
  uint8_t color1Flag = 0;
  uint8_t userColorFlag = 0;
  bool fossilPreset = false;
  Text<70> bbsName;
  Text<255> pauseCode;
  Text<30> sysopFirstName;
  Text<30> sysopLastName;
  uint16_t maxTime = 0;

  // Local screen and switches.
  uint8_t colorMonitor = 0;
  uint8_t statusFore = 0;
  uint8_t statusBack = 0;
  uint8_t statusLineOn = 0;
  uint8_t dosNetworkMode = 0;
  uint8_t localDisplayOff = 0;
  uint8_t useFossil = 0;
  Text<255> dropFilePath;
  uint8_t localRipRequest = 0;
  int32_t lockedBaud = 0;
  std::array<uint16_t, 4> portBase{};
  std::array<uint8_t, 4> portIrq{};
  uint8_t callerCharset = 0;
  uint16_t inactivityMinutes = 0;
  std::vector<ExportLine> exports;
  uint8_t keepLetters = 0;
  EchoKeys echo;

  // Process-wide state that start-up sets.
  Text<60> programName;
  uint8_t screenRows = 0;
  uint16_t savedVideoMode = 0;
  uint8_t defaultFore = 0;
  uint8_t defaultBack = 0;
  uint8_t currentFore = 0;
  uint8_t currentBack = 0;
  uint8_t localFore = 0;
  uint8_t localBack = 0;
  // When the door started, on platformClock()'s monotonic clock: the time
  // a caller has used is counted from here, so that neither midnight, nor a
  // switch to or from summer time, nor a clock set back or forward gives or
  // takes any.
  uint64_t startMs = 0;
  bool portOpen = false;
  bool useLocalAnsi = false;
  // No sysop's screen (no terminal, or the terminal is the caller's line):
  // decided once at start-up, so that the output path does not draw for
  // nobody what only the sysop would see (the ANSI emulator's work).
  bool headless = false;
  Text<255> stackedInput;
  bool commandStacking = false;
  bool lastKeyRemote = false;
  int16_t pollCount = 0;
  int16_t timeAdjust = 0;
  bool helpToggle = false;
  bool inChat = false;
  bool redrawStatus = false;
  // When the status row is next due (platformClock()'s monotonic ms).
  uint64_t nextStatusMs = 0;
  uint8_t multitasker = 0;
};

// The record, created zeroed when the program starts.
extern DoorSession door;

// Tests: a zeroed record again.
void doorResetSession();
