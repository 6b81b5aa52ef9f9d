#include "door/wiring.h"

#include "comm/port_wait.h"
#include "door/report.h"
#include "door/startup.h"
#include "door/watch.h"
#include "platform/host/program_end.h"
#include "platform/setup/sysop_report.h"
#include "platform/setup/wiring.h"

void doorWire(DoorProgram program) {
  platformWire();
  platformSetEndWording(EndWording{.report = doorEndReport, .show = doorShowEnd});
  if (program != DoorProgram::visit) return;
  platformAddExitStep(ExitStage::program, doorExitProc);
  platformSetReportNodeSource(doorReportNode);
  // The port layer's waits for a line that takes nothing watch what the
  // key wait watches.
  comSetWaitHook(doorWatch);
}
