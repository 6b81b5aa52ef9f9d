#pragma once
// The DOS multitasker interfaces, answered as a configurable environment:
//   int 21h AX=2B01h CX=4445h DX=5351h  DESQview test: AL FFh when absent
//                                       (the date call rejects the date),
//                                       else AX 0 and BX its version
//   int 21h AX=3000h                    DOS version: AL major, AH minor
//   int 21h AX=3306h                    true version: BL major, BH minor
//                                       (DOS 5 and later; earlier: AL FFh)
//   int 2Fh AX=1600h                    Windows test: AL major, AH minor of
//                                       enhanced-mode Windows; AX unchanged
//                                       when there is none
//   int 2Fh AX=1680h                    release the time slice: AL 00h when
//                                       a host takes the call
//   int 15h AX=101Ah / 1000h / 1025h    DESQview: to its stack / pause /
//                                       back to the program's stack
//   int 28h                             DOS idle
// Every time-slice release (28h, 2Fh AX=1680h, 15h AX=1000h) gives the
// processor back for real (platformReleaseTimeSlice), whatever the
// environment, so that a waiting door costs next to no CPU. The releases are
// counted by kind, and the calls are logged, so that tests can see what the
// door asked.
#include <cstddef>
#include <cstdint>
#include <vector>

struct MultitaskerEnvironment {
  bool desqview = false;
  uint16_t desqviewVersion = 0x0229;  // BH major, BL minor
  // Enhanced-mode Windows answering 1600h; 0 leaves AX as it came (AL 00h).
  // 01h, 80h and FFh are what older Windows and some hosts answer.
  uint8_t windowsMajor = 0;
  uint8_t windowsMinor = 0;
  // A host takes the 1680h release call (Windows, OS/2, Windows NT, some
  // network shells); plain DOS leaves AL at 80h.
  bool hostReleasesSlice = false;
  uint8_t dosMajor = 5;
  uint8_t dosMinor = 0;
  uint8_t trueMajor = 5;
  uint8_t trueMinor = 0;
};

// The environments the door tells apart.
MultitaskerEnvironment platformPlainDos5();
MultitaskerEnvironment platformDos4();
MultitaskerEnvironment platformDesqview();
MultitaskerEnvironment platformWindows3Enhanced();
// The DOS box of OS/2 1.x (DOS major 10) or 2.x (20).
MultitaskerEnvironment platformOs2(uint8_t dosMajor = 20);
// Reports DOS 5.0, true version 5.50.
MultitaskerEnvironment platformWindowsNt();
// DOS 5 on a network whose shell takes the 1680h release call. The door's
// network switch itself is a command-line matter, not visible here.
MultitaskerEnvironment platformDos5Network();

// Puts the handlers for interrupts 21h, 2Fh, 15h and 28h in place.
void platformMultitaskerInstall();

// The environment the handlers answer as (plain DOS 5 until set otherwise).
// Setting it also clears the counts and the call log.
void platformSetMultitaskerEnvironment(const MultitaskerEnvironment& environment);
const MultitaskerEnvironment& platformMultitaskerEnvironment();

struct TimeSliceCounts {
  uint32_t dosIdle = 0;            // int 28h
  uint32_t multiplexRelease = 0;   // int 2Fh AX=1680h
  uint32_t desqviewPause = 0;      // int 15h AX=1000h
  uint32_t desqviewToOwnStack = 0; // int 15h AX=101Ah
  uint32_t desqviewToProgramStack = 0;  // int 15h AX=1025h
};
const TimeSliceCounts& platformTimeSliceCounts();

// One call into these interrupts, as the door made it.
struct MultitaskerCall {
  uint8_t intNo = 0;
  uint16_t ax = 0;
  friend bool operator==(const MultitaskerCall&, const MultitaskerCall&) = default;
};
// The first calls since the environment was last set (at most
// multitaskerCallLogSize; a door that idles for hours must not grow it).
constexpr std::size_t multitaskerCallLogSize = 64;
const std::vector<MultitaskerCall>& platformMultitaskerCalls();
