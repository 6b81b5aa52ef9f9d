#pragma once
// Program end. The program ends in one place: platformHalt runs the chain of
// exit procedures, head first, and then leaves the process with the code.
// A procedure in the chain is installed by saving the current head and
// putting itself there; when it runs it puts the saved one back, so that the
// rest of the chain runs after it. The platform's own procedure (which
// restores the host terminal) sits at the tail.
#include <cstdint>
#include <string_view>

using ExitProcedure = void (*)();

// Head of the exit-procedure chain. platformHalt clears it before calling the
// procedure it held; the procedure re-links the next one.
extern ExitProcedure exitProc;

// Ends the program with the given exit code after running the exit chain.
[[noreturn]] void platformHalt(int exitCode);

// The exit code that the current halt will use (readable inside exit procedures).
int platformExitCode();

// Ends the program with a run-time error: the DOS error number becomes the
// exit code, and a one-line report naming the error and the file is shown
// once the host terminal has been restored.
[[noreturn]] void platformRunError(uint16_t dosError, std::string_view fileName);

// What the platform's own procedure does once the lines' last output has
// gone out: the sysop's terminal is put back, then the reports held for that
// moment are made. The terminal and the sysop's report register here, so
// that the end of the program needs to know neither.
enum class EndStage { restoreTerminal, report };
void platformAtProgramEnd(EndStage stage, void (*procedure)());
// Where the run-time error's report goes (the sysop's report registers
// itself); without one the exit code alone tells.
void platformSetRunErrorReporter(void (*reporter)(std::string_view text));

// Text of a DOS error number, as used in the run-time error report.
const char* platformDosErrorText(uint16_t dosError);

// Tests: puts the chain back to its initial state (only the platform's own
// procedure installed).
void platformResetExitChain();
