#pragma once
// Death tests of the door's program ends: the child shows on stderr, for
// the test to match, the local screen, its attribute and (when a test names
// the caller's line) what the caller received, control bytes as <n>. An end
// outside a death test is caught by the fixture's program-end guard.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "comm/port_layer.h"
#include "support/memory_line.h"
#include "platform/host/program_end.h"
#include "platform/terminal/screen.h"

namespace screenAtExit {
inline MemoryLine* callerLine = nullptr;

inline void exitStep() {
  for (int y = 1; y <= 25; ++y) std::fprintf(stderr, "%2d|%s|\n", y, platformScreen().rowText(y).c_str());
  std::fprintf(stderr, "attribute %02X\n", platformScreen().attribute());
  if (callerLine != nullptr) {
    comDrainOutput();
    std::string shown;
    for (char c : callerLine->peerTake()) {
      const auto b = static_cast<uint8_t>(c);
      shown += (b < 32 || b > 126) ? "<" + std::to_string(b) + ">" : std::string(1, c);
    }
    std::fprintf(stderr, "caller|%s|\n", shown.c_str());
  }
}
}  // namespace screenAtExit

// Adds the report to the exit steps, ahead of the door's own.
inline void guardProgramEnd() { platformAddExitStep(ExitStage::program, screenAtExit::exitStep); }

// Runs what is expected to end the program (inside EXPECT_EXIT).
template <class F>
void endOf(F f) {
  f();
}
