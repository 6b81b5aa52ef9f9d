#include "platform/host/program_end.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/setup/wiring.h"

namespace {
// Each registered piece says on standard error that it ran.
void mark(const char* what) { std::fprintf(stderr, "%s;", what); }

class ProgramEndTest : public ::testing::Test {
 protected:
  void SetUp() override { platformResetProgramEnd(); }
  // Back as start-up wired it, for the tests after this one.
  void TearDown() override {
    platformResetProgramEnd();
    platformWire();
  }
};
}  // namespace

// The reason is told once, report before screen; the steps run in their
// stages' order, each once; an end from inside a step (a carrier lost while
// the port drains) keeps the first reason and code and only goes on.
TEST_F(ProgramEndTest, TellsOnceRunsEachStepOnceInOrderAndKeepsTheFirstEnd) {
  EXPECT_EXIT(
      {
        platformSetEndWording(EndWording{
            .report = [](EndReason r, std::string_view detail) {
              return std::string(r == EndReason::runError ? "run error " : "other ") + std::string(detail);
            },
            .show = [](EndReason, std::string_view) { mark("shown"); }});
        platformSetEndReporter([](std::string_view text, bool afterTerminal) {
          std::fprintf(stderr, "report(%.*s,%d);", static_cast<int>(text.size()), text.data(), afterTerminal);
        });
        platformAddExitStep(ExitStage::report, [] { mark("held report"); });
        platformAddExitStep(ExitStage::terminal, [] { mark("terminal"); });
        platformAddExitStep(ExitStage::program, [] {
          mark("program");
          platformEnd(EndReason::carrierLost, 0);
        });
        platformAddExitStep(ExitStage::lines, [] {
          std::fprintf(stderr, "lines(code %d, first %d);", platformExitCode(),
                       platformEndReason() == EndReason::runError);
        });
        platformRunError(5, "scrawlmk.dat");
      },
      ::testing::ExitedWithCode(5),
      "^report\\(run error Runtime error 5: File access denied \\(scrawlmk.dat\\),1\\);shown;program;"
      "lines\\(code 5, first 1\\);terminal;held report;$");
}

TEST_F(ProgramEndTest, WithoutAWordingTheDetailIsTheReport) {
  EXPECT_EXIT(
      {
        platformSetEndReporter([](std::string_view text, bool afterTerminal) {
          std::fprintf(stderr, "%.*s/%d", static_cast<int>(text.size()), text.data(), afterTerminal);
        });
        platformEnd(EndReason::configError, 78, "Invalid parameter");
      },
      ::testing::ExitedWithCode(78), "^Invalid parameter/0$");
}
