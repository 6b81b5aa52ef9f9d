#include "door/startup.h"

#include <string>

#include "comm/port_layer.h"
#include "comm/port_wait.h"
#include "config/control_file.h"
#include "config/drop_file.h"
#include "console/ansi_emulator.h"
#include "console/local_console.h"
#include "console/video_adapter.h"
#include "door/color.h"
#include "door/environment.h"
#include "door/inactivity.h"
#include "door/input.h"
#include "door/session.h"
#include "door/watch.h"
#include "platform/host/clock.h"
#include "platform/setup/line_config.h"
#include "platform/host/program_end.h"
#include "platform/bios/registers.h"
#include "platform/terminal/screen.h"
#include "platform/setup/sysop_report.h"
#include "platform/terminal/terminal.h"

namespace {
// Set once start-up has taken the video mode: an end before that (a line
// setting that does not parse) leaves the mode alone, since there is no
// mode to go back to.
bool videoModeSaved = false;
// How long the start-up screen holds the FOSSIL driver's failure for the
// sysop to read before the door goes on.
constexpr uint32_t fossilFailureShownMs = 1500;

std::string upper30(std::string_view s) { return upperString(s); }

// The BBS knows each caller's terminal, a control file does not: the
// setting for this call wins over CHARSET. A blank one is a placeholder
// left empty; one the door does not know is reported and passed over.
void applyCharsetSetting() {
  const std::string setting = platformCallerCharsetSetting();
  if (setting.empty()) return;
  if (!charsetFromWord(setting, door.callerCharset)) {
    platformSysopReport("SCRAWLMARK_CHARSET=" + setting + " is not cp437, utf8 or auto; ignored");
  }
}
}  // namespace

ControlFields doorControlFields() {
  // By name: two fields of one type bound the wrong way round would still
  // compile by position.
  return ControlFields{
      .bbsType = door.bbsType,
      .sysopFirstName = door.sysopFirstName,
      .sysopLastName = door.sysopLastName,
      .bbsName = door.bbsName,
      .pauseCode = door.pauseCode,
      .statusLineOn = door.statusLineOn,
      .useFossil = door.useFossil,
      .fossilPreset = door.fossilPreset,
      .lockedBaud = door.lockedBaud,
      .portBase = door.portBase,
      .portIrq = door.portIrq,
      .statusFore = door.statusFore,
      .statusBack = door.statusBack,
      .maxTime = door.maxTime,
      .colorMonitor = door.colorMonitor,
      .color1Flag = door.color1Flag,
      .comPort = door.comPort,
      .nodeNumber = door.nodeNumber,
      .dosNetworkMode = door.dosNetworkMode,
      .localDisplayOff = door.localDisplayOff,
      .dropFilePath = door.dropFilePath,
      .localRipRequest = door.localRipRequest,
      .callerCharset = door.callerCharset,
      .inactivityMinutes = door.inactivityMinutes,
      .exports = door.exports,
      .keepLetters = door.keepLetters,
      .echo = door.echo};
}

DropFields doorDropFields() {
  return DropFields{
      .userFirstName = door.userFirstName,
      .userLastName = door.userLastName,
      .securityLevel = door.securityLevel,
      .minutesLeft = door.minutesLeft,
      .comPort = door.comPort,
      .baudRate = door.baudRate,
      .nodeNumber = door.nodeNumber,
      .localMode = door.localMode,
      .graphicsMode = door.graphicsMode,
      .color1Flag = door.color1Flag,
      .userColorFlag = door.userColorFlag,
      .bbsName = door.bbsName,
      .sysopFirstName = door.sysopFirstName,
      .sysopLastName = door.sysopLastName,
      .maxTime = door.maxTime,
      .dropFilePath = door.dropFilePath,
      .lockedBaud = door.lockedBaud};
}

uint16_t doorVideoMode() {
  CpuRegisters r;
  r.setAh(0x0F);
  platformIntr(0x10, r);
  return r.al();
}

void doorSetVideoMode(uint16_t mode) {
  CpuRegisters r;
  r.ax = static_cast<uint16_t>(mode & 0xFF);
  platformIntr(0x10, r);
}

void startDoor(std::string_view ctlFileName) {
  ScreenModel& screen = platformScreen();
  const Text255 ctlName = ctlFileName;
  ansiLocalReset();
  door.savedVideoMode = doorVideoMode();
  videoModeSaved = true;
  door.useLocalAnsi = false;
  door.screenRows = 25;
  door.pollCount = 0;
  door.helpToggle = false;
  door.inChat = false;
  screen.clearWindow();
  screen.setWindow(1, 1, 80, door.screenRows - 1);
  door.nodeNumber = 1;
  door.statusFore = 7;
  door.statusBack = 1;
  door.localRipRequest = 0;
  door.comPort = 0;
  door.stackedInput.clear();
  door.portOpen = false;
  door.redrawStatus = true;
  comGetDefaultPorts(door.portBase, door.portIrq);

  ControlFields control = doorControlFields();
  readControlFile(ctlName, control);
  applyCharsetSetting();

  door.screenRows = 25;
  screen.clearWindow();
  screen.setWindow(1, 1, 80, door.screenRows - 1);
  localSetFore(7);
  localSetBack(0);
  door.defaultFore = 7;
  door.defaultBack = 0;
  door.startMs = platformClock().monotonicMs();

  DropFields drop = doorDropFields();
  readDropFile(door.bbsType, drop);
  platformSetCallerPort(door.localMode ? 0 : door.comPort);

  comSetPorts(door.portBase, door.portIrq);
  if (!door.localMode) {
    platformTerminalGiveUpTo(platformLineDescriptor(door.comPort));
    platformSetLineUtf8(door.comPort, door.callerCharset == callerCharsetUtf8);
    doorPortOpen(door.lockedBaud != 0 ? door.lockedBaud : door.baudRate);
  }
  door.headless = !platformTerminalActive();
  if (door.useFossil && !comOpenOk && !door.localMode) {
    conStdWriteLn();
    conStdWriteLn("Fossil was not initialized properly! You should change to INTERNAL");
    conStdWriteLn("communications routines.");
    platformSysopReport("Fossil was not initialized properly! You should change to INTERNAL communications routines.");
    platformDelay(fossilFailureShownMs);
  }
  if (door.localRipRequest == 4 && door.localMode) door.graphicsMode = graphicsRip;
  if (door.graphicsMode != graphicsRip && doorDetectRip()) door.graphicsMode = graphicsRip;
  // Asked only after the RIP check's answer has been read, so that the
  // report cannot stand in front of it.
  if (door.callerCharset == callerCharsetAuto) {
    door.callerCharset = doorDetectUtf8() ? callerCharsetUtf8 : callerCharsetCp437;
    if (!door.localMode) platformSetLineUtf8(door.comPort, door.callerCharset == callerCharsetUtf8);
  }
  door.currentFore = door.defaultFore;
  door.currentBack = door.defaultBack;
  if (door.graphicsMode == graphicsAnsi) {
    doorSetFore(door.statusFore);
    doorSetBack(door.statusBack);
  }
  door.timeAdjust = 0;
  door.userFirstName = upper30(door.userFirstName);
  door.userLastName = upper30(door.userLastName);
  door.commandStacking = true;
  if (door.nodeNumber == 0) door.nodeNumber = 1;
  if (door.dosNetworkMode == 0 && door.multitasker == multitaskerDosNetwork) door.multitasker = multitaskerDos5;
  doorReportMultitasker();
  doorNoteActivity();
}

void doorExitProc() {
  if (!door.localMode) doorPortShutdown();
  if (videoModeSaved && doorVideoMode() != door.savedVideoMode) doorSetVideoMode(door.savedVideoMode);
  showNormalCursor();
}
