#include "platform/host/program_end.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/host/idle.h"

namespace {
constexpr int stages = 4;
// More than any stage needs: the program registers one or two a stage.
constexpr int stepsPerStage = 4;

struct EndState {
  std::array<std::array<void (*)(), stepsPerStage>, stages> steps {};
  EndWording wording;
  EndReporter reporter = nullptr;
  bool ending = false;
  EndReason reason = EndReason::done;
  int exitCode = 0;
  // The next step to run, counted over all stages: an end inside a step
  // goes on after it, and no step runs twice.
  int nextStep = 0;
};
EndState state;

void runExitSteps() {
  constexpr int terminalFirst = static_cast<int>(ExitStage::terminal) * stepsPerStage;
  while (state.nextStep < stages * stepsPerStage) {
    const int n = state.nextStep++;
    // Whatever a line still holds goes out before the sysop's terminal is
    // put back, so that the caller's last output never waits on it.
    if (n == terminalFirst) platformFlushAll();
    if (void (*step)() = state.steps[n / stepsPerStage][n % stepsPerStage]) step();
  }
}
}  // namespace

void platformSetEndWording(const EndWording& wording) { state.wording = wording; }

void platformSetEndReporter(EndReporter reporter) { state.reporter = reporter; }

void platformAddExitStep(ExitStage stage, void (*procedure)()) {
  for (void (*&slot)() : state.steps[static_cast<int>(stage)]) {
    if (slot == procedure) return;
    if (slot == nullptr) {
      slot = procedure;
      return;
    }
  }
  std::fprintf(stderr, "scrawlmark: too many exit steps\n");
  std::abort();
}

EndReason platformEndReason() { return state.reason; }

int platformExitCode() { return state.exitCode; }

void platformResetProgramEnd() { state = EndState{}; }

void platformEnd(EndReason reason, int exitCode, std::string_view detail) {
  if (!state.ending) {
    state.ending = true;
    state.reason = reason;
    state.exitCode = exitCode;
    // The report first: what the screen shows may wait (a configuration
    // error stands two seconds), and an end inside that wait must not lose
    // it.
    const std::string report = state.wording.report ? state.wording.report(reason, detail) : std::string(detail);
    if (!report.empty() && state.reporter) state.reporter(report, reason == EndReason::runError);
    if (state.wording.show) state.wording.show(reason, detail);
  }
  runExitSteps();
  std::fflush(nullptr);
  std::_Exit(state.exitCode);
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
  platformEnd(EndReason::runError, dosError,
              "Runtime error " + std::to_string(dosError) + ": " + platformDosErrorText(dosError) + " (" +
                  std::string(fileName) + ")");
}
