#pragma once
// What every fuzz target shares: a scratch directory made once per process
// and entered, a clock that only moves when the door delays (so a delay
// costs nothing), and for each input a fresh session, screen, key queue and
// program end.
//
// The door ends by platformEnd, which leaves the process with _Exit: that
// bypasses libFuzzer's own exit detection, and an end with code 0 would end
// a fuzzing run as if all were well. So every input runs with a first exit
// step, and no other, that reports the end and aborts: an
// unexpected program end is a crash, and libFuzzer keeps the input that
// caused it. A target whose reader ends the door on purpose for some inputs
// keeps those inputs away from it (each target says how).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "config/control_file.h"
#include "config/drop_file.h"
#include "door/session.h"
#include "platform/host/arguments.h"
#include "platform/host/clock.h"
#include "support/test_clock.h"
#include "platform/files/dos_file.h"
#include "platform/terminal/keyboard.h"
#include "platform/host/program_end.h"
#include "platform/setup/wiring.h"
#include "platform/terminal/screen.h"

// A broken expectation of a target: reported like a crash.
#define FUZZ_CHECK(condition)                                                     \
  do {                                                                            \
    if (!(condition)) {                                                           \
      std::fprintf(stderr, "FUZZ_CHECK failed: %s (%s:%d)\n", #condition, __FILE__, \
                   __LINE__);                                                     \
      std::abort();                                                               \
    }                                                                             \
  } while (0)

inline void fuzzHaltIsAFinding() {
  std::fprintf(stderr, "the door ended (exit code %d) on a fuzz input\n", platformExitCode());
  std::abort();
}

inline std::filesystem::path& fuzzScratch() {
  static std::filesystem::path path;
  return path;
}

inline void fuzzRemoveScratch() {
  std::error_code ec;
  std::filesystem::current_path("/", ec);
  std::filesystem::remove_all(fuzzScratch(), ec);
}

// Once per process: the scratch directory (under TMPDIR; removed when the
// run ends normally), no sysop's terminal, the clock. Findings are written
// where -artifact_prefix says, since the current directory is the scratch.
inline void fuzzInitProcess() {
  static bool done = false;
  if (done) return;
  done = true;
  ::setenv("SCRAWLMARK_HEADLESS", "1", 1);
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/scrawl-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  fuzzScratch() = pattern;
  std::filesystem::current_path(pattern);
  std::atexit(fuzzRemoveScratch);
  static TestClock clock;
  platformSetClock(&clock);
  platformWire();
}

// Before each input: everything as at program start, and a halt aborts.
inline void fuzzPrepare() {
  fuzzInitProcess();
  doorResetSession();
  platformScreen().reset();
  platformScreen().setWindow(1, 1, 80, 24);
  platformClearKeys();
  platformClearFileFaults();
  platformSetArguments(std::vector<std::string>{});
  platformResetProgramEnd();
  platformAddExitStep(ExitStage::program, fuzzHaltIsAFinding);
  door.programName = "Scrawlmark 1.0";
  door.localMode = true;
  door.colorMonitor = 1;
  door.screenRows = 25;
  door.currentFore = 7;
  door.defaultFore = 7;
  door.commandStacking = true;
  door.maxTime = 999;
  door.nodeNumber = 1;
}

inline std::string_view fuzzBytes(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Writes the bytes exactly as given, replacing the file.
inline void fuzzWriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::abort();
}

// The cursor of the local screen is inside its window.
inline bool fuzzCursorInWindow() {
  const ScreenModel& s = platformScreen();
  return s.cursorColumn() >= s.windowLeft() && s.cursorColumn() <= s.windowRight() &&
         s.cursorRow() >= s.windowTop() && s.cursorRow() <= s.windowBottom();
}

// What every drop-file reader leaves, whatever the file held.
inline void fuzzCheckDropFields() {
  FUZZ_CHECK(door.nodeNumber != 0);
  FUZZ_CHECK(door.userColorFlag == (door.graphicsMode >= 3 ? 1 : 0));
  FUZZ_CHECK(door.minutesLeft <= 0 || static_cast<uint16_t>(door.minutesLeft) <= door.maxTime);
  for (char c : door.userFirstName.str()) FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
  for (char c : door.userLastName.str()) FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
}
