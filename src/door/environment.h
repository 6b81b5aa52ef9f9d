#pragma once
// The environment the door runs in: which multitasker (if any) to give idle
// time to, and whether the caller's terminal speaks RIP graphics.
#include <cstdint>

enum MultitaskerKind : uint8_t {
  multitaskerNone = 0,
  multitaskerDesqview = 1,
  multitaskerWindows = 2,
  multitaskerOs2 = 3,
  multitaskerWindowsNt = 4,
  multitaskerDosNetwork = 5,
  multitaskerDos5 = 6,
};

void detectMultitasker();
void doorReportMultitasker();
void doorTimeSlice();
bool doorDetectRip();

// Asks the caller's terminal whether it shows UTF-8: the cursor position
// before and after a test character sent as UTF-8 (one column wide there,
// two on a terminal that shows each byte). True for a UTF-8 terminal; a
// terminal that does not give both answers within utf8AnswerLimitMs counts
// as code page 437. The answers never reach the door as keys, even when
// they come late.
bool doorDetectUtf8();
constexpr uint32_t utf8AnswerLimitMs = 300;
