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
