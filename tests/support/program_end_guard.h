#pragma once
// A program end inside an ordinary test would leave the whole test program
// with the door's exit code, 0 more often than not, which passes for
// success. The guard, an exit step, makes such an end fail loudly; inside a
// death test's child the end is what the test expects.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/host/program_end.h"
#include "platform/setup/wiring.h"

namespace programEndGuard {
inline void exitStep() {
  if (!::testing::internal::InDeathTestChild()) {
    std::fprintf(stderr, "unexpected program end (exit code %d) outside a death test\n", platformExitCode());
    std::fflush(stderr);
    std::_Exit(99);
  }
}
}  // namespace programEndGuard

// The program end as start-up wires it (the platform's steps and report),
// with no end under way, nothing a test added before, and the guard.
inline void installProgramEndGuard() {
  platformResetProgramEnd();
  platformWire();
  platformAddExitStep(ExitStage::program, programEndGuard::exitStep);
}
