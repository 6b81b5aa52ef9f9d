#include "platform/host/program_end.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/idle.h"

namespace {
int haltCode = 0;
bool halting = false;
void (*endProcedures[2])() = {};
void (*runErrorReporter)(std::string_view) = nullptr;
// The platform's own exit procedure, at the tail of the chain: output still
// buffered for a line goes out, the host terminal is restored, and a
// run-time error report (if any) is shown on the restored terminal.
void platformExitProc() {
  platformFlushAll();
  for (void (*procedure)() : endProcedures) {
    if (procedure) procedure();
  }
}
}  // namespace

void platformAtProgramEnd(EndStage stage, void (*procedure)()) {
  endProcedures[static_cast<int>(stage)] = procedure;
}

void platformSetRunErrorReporter(void (*reporter)(std::string_view text)) { runErrorReporter = reporter; }

ExitProcedure exitProc = platformExitProc;

void platformResetExitChain() {
  exitProc = platformExitProc;
  halting = false;
  haltCode = 0;
}

int platformExitCode() { return haltCode; }

void platformHalt(int exitCode) {
  haltCode = exitCode;
  if (!halting) {
    halting = true;
    // Each procedure re-links the one it replaced before it returns; a
    // procedure that halts again only changes the code, it cannot loop.
    while (ExitProcedure p = exitProc) {
      exitProc = nullptr;
      p();
    }
  }
  std::fflush(nullptr);
  std::_Exit(haltCode);
}

const char* platformDosErrorText(uint16_t dosError) {
  struct Entry { uint16_t code; const char* text; };
  static constexpr Entry texts[] = {
      {2, "File not found"},       {3, "Path not found"},   {4, "Too many open files"},
      {5, "File access denied"},   {6, "Invalid file handle"}, {33, "File lock violation"}, {80, "File exists"},
      {100, "Disk read error"},
      {101, "Disk write error"},   {103, "File not open"},    {203, "Heap overflow error"},
  };
  for (const Entry& e : texts) {
    if (e.code == dosError) return e.text;
  }
  return "I/O error";
}

void platformRunError(uint16_t dosError, std::string_view fileName) {
  if (runErrorReporter) {
    runErrorReporter("Runtime error " + std::to_string(dosError) + ": " + platformDosErrorText(dosError) + " (" +
                     std::string(fileName) + ")");
  }
  platformHalt(dosError);
}
