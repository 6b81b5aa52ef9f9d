// The door's entry sequence: the platform and the system's own
// initialisations, start-up, the wall, and exit code 0.
#include <cstdio>
#include <cstring>
#include <string>

#include "comm/port_layer.h"
#include "comm/uart_driver.h"
#include "config/command_line.h"
#include "config/control_file.h"
#include "door/environment.h"
#include "door/report.h"
#include "door/session.h"
#include "door/startup.h"
#include "platform/host/arguments.h"
#include "platform/setup/line_config.h"
#include "platform/bios/multitasker_bios.h"
#include "platform/host/program_end.h"
#include "platform/setup/sysop_report.h"
#include "platform/terminal/terminal.h"
#include "platform/bios/video_bios.h"
#include "wall/export_wall.h"
#include "wall/run_wall.h"

namespace {
constexpr const char* version = "Scrawlmark 1.0";

void printUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: scrawlmark [switches] [node]       run the door for one caller\n"
               "       scrawlmark --export-wall FORMAT    print the wall (html, ansi, text, json)\n"
               "       scrawlmark --help | --version\n"
               "\n"
               "Switches: /Nn node, /Ppath drop-file directory, /Cn port, /Bn locked speed,\n"
               "/L local session, /Mxx control-file suffix, /R RIP locally, /V no local display,\n"
               "/W network DOS. The door runs in its directory (Scrawlmk.ctl, ansi.dat,\n"
               "scrawlmk.dat, scrawlmk.log). See README.md for the control file and the lines.\n");
}

// Options of our own start with "--" and never reach the door's command
// line. Returns the exit code when one of them was handled, -1 otherwise.
int handleOwnOptions(int argc, char** argv) {
  if (argc < 2 || std::strncmp(argv[1], "--", 2) != 0) return -1;
  const std::string option = argv[1];
  if (option == "--help") {
    printUsage(stdout);
    return 0;
  }
  if (option == "--version") {
    std::printf("%s\n", version);
    return 0;
  }
  if (option == "--export-wall") {
    WallExportFormat format = WallExportFormat::text;
    if (argc == 3 && wallExportFormatFromName(argv[2], format)) {
      const std::string out = exportWall(format);
      std::fwrite(out.data(), 1, out.size(), stdout);
      return 0;
    }
    std::fprintf(stderr, "scrawlmark: --export-wall takes one format: html, ansi, text or json%s%s\n\n",
                 argc >= 3 ? ", not " : "", argc >= 3 ? argv[2] : "");
    printUsage(stderr);
    return 2;
  }
  std::fprintf(stderr, "scrawlmark: unknown option or format: %s\n\n", std::string(argv[1]).c_str());
  printUsage(stderr);
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  platformGuardStandardDescriptors();
  if (const int code = handleOwnOptions(argc, argv); code >= 0) platformHalt(code);
  platformSetArguments(argc, argv);
  platformSetReportNodeSource(doorReportNode);
  // The machine underneath: the sysop's terminal and the BIOS and DOS
  // services that the door asks through interrupts.
  platformTerminalOpen();
  platformVideoBiosInstall();
  platformMultitaskerInstall();
  const std::string lineError = platformLinesConfigure();
  if (!lineError.empty()) {
    // Only the node is wanted, for the report that names it.
    ControlFields fields = doorControlFields();
    parseCommandLine(fields);
    configError(lineError);
    platformHalt(0);
  }
  // The door's own initialisations: the serial driver and port layer, then
  // the local video unit, which looks for a multitasker.
  uartInit();
  comInit();
  detectMultitasker();
  door.programName = "Scrawlmark 1.0";
  startDoor("Scrawlmk.ctl");
  runWall();
  platformHalt(0);
}
