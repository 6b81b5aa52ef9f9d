// The door's entry sequence: the platform and the system's own
// initialisations, start-up, the wall, and exit code 0.
#include <string>

#include "comm/port_layer.h"
#include "config/control_file.h"
#include "door/environment.h"
#include "door/session.h"
#include "door/startup.h"
#include "platform/arguments.h"
#include "platform/line_config.h"
#include "platform/multitasker_bios.h"
#include "platform/program_end.h"
#include "platform/terminal.h"
#include "platform/video_bios.h"
#include "wall/run_wall.h"

int main(int argc, char** argv) {
  platformSetArguments(argc, argv);
  // The machine underneath: the sysop's terminal and the BIOS and DOS
  // services that the door asks through interrupts.
  platformTerminalOpen();
  platformVideoBiosInstall();
  platformMultitaskerInstall();
  const std::string lineError = platformLinesConfigure();
  if (!lineError.empty()) {
    configError(lineError);
    platformHalt(0);
  }
  // The door's own initialisations: the serial driver and port layer, then
  // the local video unit, which looks for a multitasker.
  comInit();
  detectMultitasker();
  door.programName = "Scrawlmark 1.0";
  startDoor("Scrawlmk.ctl");
  runWall();
  platformHalt(0);
}
