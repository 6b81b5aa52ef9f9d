#pragma once
// Program end. Every way the program ends goes through platformEnd, which
// carries why (an EndReason) and the exit code. It tells the reason once
// (the report for the sysop first, then what the local screen shows), runs
// the exit steps in their fixed order, and leaves the process.
//
// The code that finds a reason names it without knowing how the program
// words it: a carrier gone in the middle of a send is carrierLost to the
// serial code, and "Carrier Dropped, returning to BBS." only to the door,
// which registers its wording at start-up. The exit steps are registered
// there too, each under its stage.
#include <cstdint>
#include <string>
#include <string_view>

enum class EndReason : uint8_t {
  done,             // the work is done: nothing to tell
  commandFailed,    // one of the sysop's commands, which told its failure itself
  carrierLost,      // the caller's line lost its carrier, or SIGHUP or SIGTERM came
  stopSignal,       // SIGHUP or SIGTERM in a session without a caller's line
  timeLimit,        // the caller's time is up
  inactivity,       // the caller pressed no key for too long
  ejected,          // the sysop ejected the caller
  configError,      // a control-file, drop-file or line setting that cannot be used (detail: the message)
  runError,         // an input or output error on a file (detail: the report's text)
  logonSignal,      // SIGHUP or SIGTERM at the local log-on's prompt
  logonNoKeyboard,  // the local log-on, with no keyboard to answer it
  logonNoAnswer,    // the local log-on, answered by nobody in time
  localNoKeyboard,  // a local session the drop file asked for, with no keyboard for it (detail: the text)
};

// Ends the program. An end that comes while the program is already ending
// (a carrier lost while the port drains, say) keeps the first reason and
// code and goes on with the exit steps not yet run.
[[noreturn]] void platformEnd(EndReason reason, int exitCode, std::string_view detail = {});

// Ends the program with a run-time error: the DOS error number is the exit
// code, and the report names the error and the file.
[[noreturn]] void platformRunError(uint16_t dosError, std::string_view fileName);

// How the program words a reason: `report` gives the line for the sysop's
// report ("" for none), `show` puts the reason on the local screen.
// Without a wording the detail alone is reported.
struct EndWording {
  std::string (*report)(EndReason reason, std::string_view detail) = nullptr;
  void (*show)(EndReason reason, std::string_view detail) = nullptr;
};
void platformSetEndWording(const EndWording& wording);

// Where the report goes. A run-time error's report is shown after the
// sysop's terminal is put back (afterTerminal), as the run-time's own
// report always came after the program.
using EndReporter = void (*)(std::string_view text, bool afterTerminal);
void platformSetEndReporter(EndReporter reporter);

// The exit steps, run in this order at every end, each stage's procedures
// in the order they were added: the program's own (the door drains and
// closes its port, puts the video mode and the cursor back), the lines'
// (their last output goes out, they are released), the sysop's terminal
// put back (after the caller's last output), the reports held for that
// moment.
enum class ExitStage : uint8_t { program, lines, terminal, report };
void platformAddExitStep(ExitStage stage, void (*procedure)());

// The end under way: its reason and exit code (readable inside exit steps).
EndReason platformEndReason();
int platformExitCode();

// Text of a DOS error number, as used in the run-time error report.
const char* platformDosErrorText(uint16_t dosError);

// Tests: forgets every registration and an end under way.
void platformResetProgramEnd();
