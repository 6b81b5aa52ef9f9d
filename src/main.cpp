// The door's entry sequence: the platform and the system's own
// initialisations, start-up, the wall, and exit code 0.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "comm/port_layer.h"
#include "comm/uart_driver.h"
#include "config/command_line.h"
#include "config/control_file.h"
#include "door/environment.h"
#include "door/session.h"
#include "door/startup.h"
#include "door/wiring.h"
#include "platform/host/arguments.h"
#include "platform/text/bounded_text.h"
#include "platform/host/clock.h"
#include "platform/files/dos_file.h"
#include "platform/text/cp437.h"
#include "platform/setup/line_config.h"
#include "platform/bios/multitasker_bios.h"
#include "platform/host/program_end.h"
#include "platform/setup/sysop_report.h"
#include "platform/terminal/terminal.h"
#include "platform/bios/video_bios.h"
#include "platform/files/dos_file.h"
#include "wall/door_check.h"
#include "wall/door_directory.h"
#include "wall/echo_wall.h"
#include "wall/export_wall.h"
#include "wall/run_wall.h"
#include "wall/wall_file.h"
#include "wall/wall_origins.h"

namespace {
constexpr const char* version = "Scrawlmark 1.0";
constexpr const char* ctlFileName = "Scrawlmk.ctl";
constexpr int exitUsage = 2;

void printUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: scrawlmark [switches] [node]       run the door for one caller\n"
               "       scrawlmark --init DIR              make DIR a ready door directory\n"
               "       scrawlmark --wall-list             print the wall's lines with their numbers\n"
               "       scrawlmark --wall-remove N         take line N (1 is the top) off the wall\n"
               "       scrawlmark --export-wall FORMAT    print the wall (html, ansi, ansi-utf8, text, json)\n"
               "       scrawlmark --echo-toss             send the shared wall's lines, take in those waiting\n"
               "       scrawlmark --check [/Nn /Ppath /Mxx]  look the door directory over for this node\n"
               "       scrawlmark --help | --version\n"
               "\n"
               "Switches: /Nn node, /Ppath drop-file directory, /Cn port, /Bn locked speed,\n"
               "/L local session, /Mxx control-file suffix, /R RIP locally, /V no local display,\n"
               "/W network DOS. The door runs in its directory (Scrawlmk.ctl, ansi.dat,\n"
               "scrawlmk.dat, scrawlmk.log); the --wall, --export and --check options too.\n"
               "--dir DIR, anywhere on the line, runs the door or the command in DIR.\n"
               "See scrawlmark(1) for the control file, the lines and the exit codes.\n");
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "scrawlmark: %s\n\n", message.c_str());
  printUsage(stderr);
  return exitUsage;
}

// The BBS's name and the live exports, from the door directory's control
// file (the defaults without one).
struct SysopSettings {
  Text<70> bbsName;
  std::vector<ExportLine> exports;
};

SysopSettings sysopSettings() {
  SysopSettings s;
  readSysopSettings(ctlFileName, s.bbsName, s.exports);
  return s;
}

int exportWallOption(int argc, char** argv) {
  WallExportFormat format = WallExportFormat::text;
  if (argc != 3 || !wallExportFormatFromName(argv[2], format)) {
    return usageError(std::string("--export-wall takes one format: html, ansi, ansi-utf8, text or json") +
                      (argc >= 3 ? std::string(", not ") + argv[2] : std::string()));
  }
  const std::string out = exportWall(format, WallPage{sysopSettings().bbsName.str(), platformDateTimeText()});
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int initOption(int argc, char** argv) {
  if (argc != 3 || argv[2][0] == '\0') return usageError("--init takes one directory");
  std::string message;
  const int code = initDoorDirectory(argv[2], message);
  std::fprintf(code == 0 ? stdout : stderr, "scrawlmark: %s\n", message.c_str());
  return code;
}

int wallListOption(int argc) {
  if (argc != 2) return usageError("--wall-list takes nothing more");
  openWallForReading();
  for (int n = 1; n <= wallLines; ++n) std::printf("%2d  %s\n", n, cp437ToUtf8(readWallLine()).c_str());
  closeWall();
  return 0;
}

int wallRemoveOption(int argc, char** argv) {
  const std::string word = argc == 3 ? argv[2] : "";
  const bool digits = !word.empty() && word.size() <= 2 &&
                      std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
  const int n = digits ? std::stoi(word) : 0;
  if (n < 1 || n > wallLines) return usageError("--wall-remove takes a line number from 1 to 13");
  const SysopSettings settings = sysopSettings();
  std::string removed;
  changeWall(WallChange{.change =
                            [&](std::vector<std::string>& lines) {
                              removed = visibleWall(lines)[n - 1];
                              lines = wallWithout(std::move(lines), n);
                            },
                        .replaced =
                            [&](const std::vector<std::string>& newWall) {
                              writeWallExportsFor(settings.exports, settings.bbsName.str(), newWall);
                            }});
  std::printf("scrawlmark: took line %d off the wall: %s\n", n, cp437ToUtf8(removed).c_str());
  return 0;
}

// --check takes the door's own switches (/N, /P, /M), read as the door
// reads them.
int checkOption(int argc, char** argv) {
  std::vector<char*> doorArgs{argv[0]};
  doorArgs.insert(doorArgs.end(), argv + 2, argv + argc);
  platformSetArguments(static_cast<int>(doorArgs.size()), doorArgs.data());
  std::string out;
  const int code = doorCheckPrint(doorCheck(ctlFileName), out);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return code;
}

int echoTossOption(int argc) {
  if (argc != 2) return usageError("--echo-toss takes nothing more");
  SysopSettings s;
  EchoKeys keys;
  readSysopSettings(ctlFileName, s.bbsName, s.exports, &keys);
  std::string out;
  const int code = echoToss(keys, s.bbsName.str(), s.exports, out);
  std::fwrite(out.data(), 1, out.size(), code == 0 ? stdout : stderr);
  return code;
}

// Options of our own start with "--" and never reach the door's command
// line. Returns the command's exit code.
int handleOwnOptions(int argc, char** argv) {
  const std::string option = argv[1];
  if (option == "--help") {
    printUsage(stdout);
    return 0;
  }
  if (option == "--version") {
    std::printf("%s\n", version);
    return 0;
  }
  if (option == "--export-wall") return exportWallOption(argc, argv);
  if (option == "--init") return initOption(argc, argv);
  if (option == "--wall-list") return wallListOption(argc);
  if (option == "--wall-remove") return wallRemoveOption(argc, argv);
  if (option == "--check") return checkOption(argc, argv);
  if (option == "--echo-toss") return echoTossOption(argc);
  return usageError("unknown option or format: " + option);
}
// --dir DIR (or --dir=DIR) names the door directory, for the door and
// every command: taken out of the arguments, and the program goes there.
// Returns the exit code when it cannot, -1 otherwise.
int takeDirOption(std::vector<char*>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string arg = args[i];
    if (arg != "--dir" && arg.rfind("--dir=", 0) != 0) continue;
    const bool joined = arg != "--dir";
    if (!joined && i + 1 == args.size()) return usageError("--dir takes a directory");
    const std::string dir = joined ? arg.substr(6) : args[i + 1];
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i + (joined ? 1 : 2)));
    if (dir.empty()) return usageError("--dir takes a directory");
    if (const std::string problem = dosChangeDirectory(dir); !problem.empty()) {
      std::fprintf(stderr, "scrawlmark: --dir %s: %s\n", dir.c_str(), problem.c_str());
      return exitConfigurationError;
    }
    return -1;
  }
  return -1;
}

// A line setting that does not parse ends the door before the control file
// is read: the control file is still looked at for the node and the error
// log, so that the report reaches them.
[[noreturn]] void lineSettingError(const std::string& error) {
  ControlFields fields = doorControlFields();
  ControlFileRead read;
  readControlLines(ctlFileName, fields, read);
  configError(error);
}

// A listing or a page that a full disk or a file-size limit (`ulimit -f`)
// cut short must not end as if it were done: the script that asked for it
// would put half a page on the web. A reader that went away (a pipe into
// `head`) wanted no more, which is no fault.
void checkStandardOutput() {
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (failed && errno != EPIPE) platformRunError(dosWriteFault, "standard output");
}

bool isOwnOption(int argc, char** argv) { return argc >= 2 && std::strncmp(argv[1], "--", 2) == 0; }
}  // namespace

int main(int argc, char** argv) {
  platformGuardStandardDescriptors();
  // --dir first: every other argument is read as if it were not there.
  std::vector<char*> args(argv, argv + argc);
  const int dirCode = takeDirOption(args);
  args.push_back(nullptr);
  argc = static_cast<int>(args.size()) - 1;
  argv = args.data();
  const bool command = isOwnOption(argc, argv);
  doorWire(command ? DoorProgram::sysopCommand : DoorProgram::visit);
  if (dirCode >= 0) platformEnd(EndReason::commandFailed, dirCode);
  if (command) {
    // A command that failed has said why, with the usage where it helps.
    const int code = handleOwnOptions(argc, argv);
    if (code == 0) checkStandardOutput();
    platformEnd(code == 0 ? EndReason::done : EndReason::commandFailed, code);
  }
  platformSetArguments(argc, argv);
  // The machine underneath: the sysop's terminal and the BIOS and DOS
  // services that the door asks through interrupts.
  platformTerminalOpen();
  if (platformTerminalInBackground()) {
    platformSysopReport("Started in the background of its terminal: running without the sysop's screen.");
  }
  platformVideoBiosInstall();
  platformMultitaskerInstall();
  if (const std::string lineError = platformLinesConfigure(); !lineError.empty()) lineSettingError(lineError);
  // The door's own initialisations: the serial driver and port layer, then
  // the local video unit, which looks for a multitasker.
  uartInit();
  comInit();
  detectMultitasker();
  door.programName = "Scrawlmark 1.0";
  startDoor(ctlFileName);
  reportWallWriteProblems();
  runWall();
  platformEnd(EndReason::done, 0);
}
