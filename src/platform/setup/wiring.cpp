/*
 * Registers callbacks with the idle loop, the line layer and the program end, which later call
 * back into the machine, the lines, the terminal and the sysop's report.
 */
#include "platform/setup/wiring.h"

#include "platform/host/hangup_signal.h"
#include "platform/host/idle.h"
#include "platform/host/program_end.h"
#include "platform/lines/line.h"
#include "platform/pc/pc_hardware.h"
#include "platform/setup/line_config.h"
#include "platform/setup/sysop_report.h"
#include "platform/terminal/terminal.h"

void platformWire() {
  platformOpenHangupWake();
  platformAddIdleSource(&platformMachineIdleSource());
  platformSetLineWatcher(LineWatcher{platformLineActivated, platformHardwareTick});
  platformSetEndReporter(platformSysopEndReport);
  platformAddExitStep(ExitStage::lines, platformLinesRelease);
  platformAddExitStep(ExitStage::terminal, platformTerminalClose);
  // A held line is dropped while the terminal still uses standard error, so it needs the stage
  // after the terminal's close.
  platformAddExitStep(ExitStage::report, platformSysopReportHeld);
}
