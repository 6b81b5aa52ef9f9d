#pragma once
// A program end inside an ordinary test would leave the whole test program
// with the door's exit code, 0 more often than not, which passes for
// success. The guard, at the tail of the exit chain, makes such an end fail
// loudly; inside a death test's child the end is what the test expects.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/host/program_end.h"

namespace programEndGuard {
inline ExitProcedure next = nullptr;

inline void exitProcedure() {
  exitProc = next;
  if (!::testing::internal::InDeathTestChild()) {
    std::fprintf(stderr, "unexpected program end (exit code %d) outside a death test\n", platformExitCode());
    std::fflush(stderr);
    std::_Exit(99);
  }
}
}  // namespace programEndGuard

inline void installProgramEndGuard() {
  programEndGuard::next = exitProc;
  exitProc = programEndGuard::exitProcedure;
}
