/*
 * Answers the interrupts a DOS program uses to look for a multitasker and to give up its time
 * slice, acting as whichever environment was last set. The handlers share one state: the
 * environment they read, the counts and the call log they write. Once platformMultitaskerInstall
 * has put them in the interrupt table, platformIntr runs them, and their answers go back in the
 * caller's registers.
 */
#include "platform/bios/multitasker_bios.h"

#include "platform/host/idle.h"
#include "platform/bios/registers.h"

struct MultitaskerState {
  MultitaskerEnvironment environment;
  TimeSliceCounts counts;
  std::vector<MultitaskerCall> calls;
};

static MultitaskerState& state() {
  static MultitaskerState s;
  return s;
}

MultitaskerEnvironment platformPlainDos5() { return MultitaskerEnvironment{}; }

MultitaskerEnvironment platformDos4() {
  MultitaskerEnvironment e;
  e.dosMajor = 4;
  e.dosMinor = 0;
  e.trueMajor = 4;
  e.trueMinor = 0;
  return e;
}

MultitaskerEnvironment platformDesqview() {
  MultitaskerEnvironment e;
  e.desqview = true;
  return e;
}

// The DOS version stays 5.0; only the 1600h call shows Windows, with AL 3 and AH 10, so AX 0A03h.
MultitaskerEnvironment platformWindows3Enhanced() {
  MultitaskerEnvironment e;
  e.windowsMajor = 3;
  e.windowsMinor = 10;
  e.hostReleasesSlice = true;
  return e;
}

MultitaskerEnvironment platformOs2(uint8_t dosMajor) {
  MultitaskerEnvironment e;
  e.dosMajor = dosMajor;
  e.dosMinor = 0;
  e.trueMajor = dosMajor;
  e.trueMinor = 0;
  e.hostReleasesSlice = true;
  return e;
}

// Function 30h still answers 5.0 while 3306h answers 5.50 (BX 3205h), and this difference marks
// the system. windowsMajor stays 0, so the 1600h test finds nothing.
MultitaskerEnvironment platformWindowsNt() {
  MultitaskerEnvironment e;
  e.trueMajor = 5;
  e.trueMinor = 50;
  e.hostReleasesSlice = true;
  return e;
}

MultitaskerEnvironment platformDos5Network() {
  MultitaskerEnvironment e;
  e.hostReleasesSlice = true;
  return e;
}

// The state object itself stays, so references the getters gave out earlier remain valid and show
// the new contents.
void platformSetMultitaskerEnvironment(const MultitaskerEnvironment& environment) {
  MultitaskerState& s = state();
  s.environment = environment;
  s.counts = TimeSliceCounts{};
  s.calls.clear();
}

const MultitaskerEnvironment& platformMultitaskerEnvironment() { return state().environment; }

const TimeSliceCounts& platformTimeSliceCounts() { return state().counts; }

const std::vector<MultitaskerCall>& platformMultitaskerCalls() { return state().calls; }

// Handlers call this before they touch the registers, so the entry holds AX as requested, not as
// answered. Once the log is full, later calls are dropped but still counted.
static void logCall(uint8_t intNo, const CpuRegisters& regs) {
  std::vector<MultitaskerCall>& calls = state().calls;
  if (calls.size() < multitaskerCallLogSize) calls.push_back(MultitaskerCall{intNo, regs.ax});
}

static void releaseTimeSlice() { platformReleaseTimeSlice(); }

static void dosInterrupt(CpuRegisters& regs) {
  logCall(0x21, regs);
  const MultitaskerEnvironment& e = state().environment;
  if (regs.ah() == 0x2B) {
    if (e.desqview && regs.al() == 0x01 && regs.cx == 0x4445 && regs.dx == 0x5351) {
      // AL 0 instead of FFh tells the caller that DESQview is there; BX 0229h reads as version
      // 2.41.
      regs.ax = 0;
      regs.bx = e.desqviewVersion;
    } else {
      // To DOS this is "set date" with a year it rejects; the platform
      // never sets the host's clock.
      regs.setAl(0xFF);
    }
  } else if (regs.ah() == 0x30) {
    regs.setAl(e.dosMajor);
    regs.setAh(e.dosMinor);
    regs.bx = 0xFF00;  // OEM: the usual one; no serial number
    regs.cx = 0;
  } else if (regs.ax == 0x3306) {
    // With true version 4 this test fails: AX comes back as 33FFh and BX is left untouched.
    if (e.trueMajor >= 5) {
      regs.setBl(e.trueMajor);
      regs.setBh(e.trueMinor);
      regs.dx = 0;  // revision 0, not in ROM or HMA
    } else {
      regs.setAl(0xFF);  // a DOS before 5 knows no such subfunction
    }
  }
}

static void multiplexInterrupt(CpuRegisters& regs) {
  logCall(0x2F, regs);
  const MultitaskerEnvironment& e = state().environment;
  if (regs.ax == 0x1600) {
    if (e.windowsMajor != 0) {
      regs.setAl(e.windowsMajor);
      regs.setAh(e.windowsMinor);
    }
  } else if (regs.ax == 0x1680) {
    // Without a host AL keeps the 80h it came with, which tells the caller that nobody took the
    // call, yet the processor is still given up.
    ++state().counts.multiplexRelease;
    if (e.hostReleasesSlice) regs.setAl(0x00);
    releaseTimeSlice();
  }
}

static void systemServicesInterrupt(CpuRegisters& regs) {
  logCall(0x15, regs);
  TimeSliceCounts& counts = state().counts;
  // The two stack switches are only counted; the pause is the call that gives up the processor.
  if (regs.ax == 0x101A) {
    ++counts.desqviewToOwnStack;
  } else if (regs.ax == 0x1000) {
    ++counts.desqviewPause;
    releaseTimeSlice();
  } else if (regs.ax == 0x1025) {
    ++counts.desqviewToProgramStack;
  }
}

static void dosIdleInterrupt(CpuRegisters& regs) {
  logCall(0x28, regs);
  ++state().counts.dosIdle;
  releaseTimeSlice();
}

// Only the table entries are set, so an environment chosen before this call is kept.
void platformMultitaskerInstall() {
  platformSetSoftwareInterrupt(0x21, dosInterrupt);
  platformSetSoftwareInterrupt(0x2F, multiplexInterrupt);
  platformSetSoftwareInterrupt(0x15, systemServicesInterrupt);
  platformSetSoftwareInterrupt(0x28, dosIdleInterrupt);
}
