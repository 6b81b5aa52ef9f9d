// The multitasker interrupts: what each environment answers, and that every
// time-slice release really gives the processor back.
#include "platform/bios/multitasker_bios.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <vector>

#include "platform/host/clock.h"
#include "platform/host/hangup_signal.h"
#include "platform/host/idle.h"
#include "platform/lines/line.h"
#include "../lines/line_test_signals.h"
#include "platform/bios/registers.h"

// Each test starts as plain DOS 5 with the handlers installed. Setting an environment also empties
// the call log and the time-slice counters, which the exact counts below depend on.
class MultitaskerBiosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platformMultitaskerInstall();
    platformSetMultitaskerEnvironment(platformPlainDos5());
  }
  void TearDown() override { platformSetMultitaskerEnvironment(MultitaskerEnvironment{}); }

  // Goes through the interrupt table, so it needs the install done in SetUp. Registers a test does
  // not name are passed as zero.
  static CpuRegisters call(uint8_t intNo, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    CpuRegisters regs;
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    platformIntr(intNo, regs);
    return regs;
  }
};

// One environment and the answers expected from it. trueBx is compared only where trueVersion is
// set, so the 0 given for DOS 4 is never looked at.
struct EnvironmentCase {
  const char* name;
  MultitaskerEnvironment environment;
  bool desqview;       // AL of 2B01h is not FFh
  uint8_t windowsAl;   // AL of 1600h
  uint8_t dosMajor;    // AL of 3000h
  bool trueVersion;    // 3306h is answered
  uint16_t trueBx;     // BX of 3306h
  uint8_t releaseAl;   // AL of 1680h
};

TEST_F(MultitaskerBiosTest, EnvironmentsAnswerTheDetectionCalls) {
  // BX of 3306h has the major version in BL and the minor in BH: 3205h is 5.50, and 0014h is 20.0.
  // Windows NT thus still gives 5 for 3000h and shows itself only in the true version.
  const std::vector<EnvironmentCase> cases = {
      {"plain DOS 5", platformPlainDos5(), false, 0x00, 5, true, 0x0005, 0x80},
      {"DOS 4", platformDos4(), false, 0x00, 4, false, 0, 0x80},
      {"DESQview", platformDesqview(), true, 0x00, 5, true, 0x0005, 0x80},
      {"Windows 3.x enhanced", platformWindows3Enhanced(), false, 0x03, 5, true, 0x0005, 0x00},
      {"OS/2 1.x", platformOs2(10), false, 0x00, 10, true, 0x000A, 0x00},
      {"OS/2 2.x", platformOs2(20), false, 0x00, 20, true, 0x0014, 0x00},
      {"Windows NT", platformWindowsNt(), false, 0x00, 5, true, 0x3205, 0x00},
      {"DOS 5 with network", platformDos5Network(), false, 0x00, 5, true, 0x0005, 0x00},
  };
  for (const EnvironmentCase& c : cases) {
    platformSetMultitaskerEnvironment(c.environment);

    // CX and DX spell "DE" and "SQ". To a DOS without DESQview this is a set-date call with an
    // impossible date, which it refuses with AL = FFh.
    CpuRegisters dv = call(0x21, 0x2B01, 0, 0x4445, 0x5351);
    EXPECT_EQ(dv.al() != 0xFF, c.desqview) << c.name;
    if (c.desqview) {
      EXPECT_EQ(dv.bx, c.environment.desqviewVersion) << c.name;
    }

    CpuRegisters win = call(0x2F, 0x1600);
    EXPECT_EQ(win.al(), c.windowsAl) << c.name;

    CpuRegisters ver = call(0x21, 0x3000);
    EXPECT_EQ(ver.al(), c.dosMajor) << c.name;

    // BEEFh is a marker: where the call is not known, BX must come back with it, so a version
    // written there by mistake would show.
    CpuRegisters truth = call(0x21, 0x3306, 0xBEEF);
    if (c.trueVersion) {
      EXPECT_EQ(truth.bx, c.trueBx) << c.name;
    } else {
      EXPECT_EQ(truth.al(), 0xFF) << c.name;
      EXPECT_EQ(truth.bx, 0xBEEF) << c.name;
    }

    platformSetIdleDue(0);  // the release has nothing to wait for
    CpuRegisters release = call(0x2F, 0x1680);
    EXPECT_EQ(release.al(), c.releaseAl) << c.name;
  }
}

// CX 07C9h and DX 0101h form a real date, 1 January 1993, so the refusal does not come from a
// malformed date.
TEST_F(MultitaskerBiosTest, DesqviewTestNeedsItsSignature) {
  platformSetMultitaskerEnvironment(platformDesqview());
  // Without "DESQ" in CX and DX this is an ordinary (rejected) date call.
  EXPECT_EQ(call(0x21, 0x2B01, 0, 0x07C9, 0x0101).al(), 0xFF);
  EXPECT_EQ(call(0x21, 0x2B01, 0, 0x4445, 0x5351).ax, 0x0000);
}

TEST_F(MultitaskerBiosTest, WindowsAnswersItsVersionInAx) {
  platformSetMultitaskerEnvironment(platformWindows3Enhanced());
  // AL is the major version and AH the minor: 03h and 0Ah give 3 and 10.
  EXPECT_EQ(call(0x2F, 0x1600).ax, 0x0A03);  // 3.10
}

// Counts what the idle loop does, to see that a release went through it.
class CountingSource : public IdleSource {
 public:
  void flushOutput() override { ++flushes; }
  void service() override { ++services; }
  int flushes = 0;
  int services = 0;
};

// A release call, the counter it must raise and whether it gives up the processor. The member
// pointer lets one loop compare every counter with the expected one.
struct ReleaseCase {
  uint8_t intNo;
  uint16_t ax;
  uint32_t TimeSliceCounts::*counter;
  bool idles;
};

TEST_F(MultitaskerBiosTest, TimeSliceReleasesIdleAndAreCountedByKind) {
  const std::vector<ReleaseCase> cases = {
      {0x28, 0x0000, &TimeSliceCounts::dosIdle, true},
      {0x2F, 0x1680, &TimeSliceCounts::multiplexRelease, true},
      {0x15, 0x1000, &TimeSliceCounts::desqviewPause, true},
      {0x15, 0x101A, &TimeSliceCounts::desqviewToOwnStack, false},
      {0x15, 0x1025, &TimeSliceCounts::desqviewToProgramStack, false},
  };
  // All five counters are read for each case, so a release counted under the wrong kind fails as
  // well.
  const std::vector<uint32_t TimeSliceCounts::*> all = {
      &TimeSliceCounts::dosIdle, &TimeSliceCounts::multiplexRelease, &TimeSliceCounts::desqviewPause,
      &TimeSliceCounts::desqviewToOwnStack, &TimeSliceCounts::desqviewToProgramStack};
  CountingSource source;
  // The idle loop is handed the address of a local object, so the source must be removed before
  // the test returns.
  platformAddIdleSource(&source);
  for (const ReleaseCase& c : cases) {
    platformSetMultitaskerEnvironment(platformPlainDos5());
    source.flushes = source.services = 0;
    constexpr uint32_t dueInMs = 20;
    const auto start = std::chrono::steady_clock::now();
    call(c.intNo, c.ax);
    // Only the second call has a moment named for it. Calls that do not idle get none, since
    // nothing would use it up and it could delay a later release.
    if (c.idles) platformSetIdleDue(platformClock().monotonicMs() + dueInMs);
    call(c.intNo, c.ax);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    // The environment set at the top of the pass cleared the counters, so two calls leave 2 in the
    // matching one and 0 in the other four.
    for (auto counter : all) {
      EXPECT_EQ(platformTimeSliceCounts().*counter, counter == c.counter ? 2u : 0u)
          << "int " << int(c.intNo) << " ax " << c.ax;
    }
    EXPECT_EQ(source.flushes, c.idles ? 2 : 0) << "int " << int(c.intNo) << " ax " << c.ax;
    EXPECT_EQ(source.services, c.idles ? 2 : 0) << "int " << int(c.intNo) << " ax " << c.ax;
    if (c.idles) {
      // With nothing to read, the first release only yields and the one
      // the program named its moment for sleeps until then.
      EXPECT_GE(elapsed, std::chrono::milliseconds(dueInMs)) << "int " << int(c.intNo);
    }
  }
  platformRemoveIdleSource(&source);
}

TEST_F(MultitaskerBiosTest, OtherCallsNeitherIdleNorChangeRegisters) {
  CountingSource source;
  platformAddIdleSource(&source);
  // AH = 4Ah is none of the functions these interrupts answer here. The registers hold different
  // values, so a write to one of them or a swap would be seen.
  for (uint8_t intNo : {uint8_t(0x2F), uint8_t(0x15), uint8_t(0x21)}) {
    CpuRegisters regs;
    regs.ax = 0x4A00;
    regs.bx = 0x1111;
    regs.cx = 0x2222;
    regs.dx = 0x3333;
    platformIntr(intNo, regs);
    EXPECT_EQ(regs.ax, 0x4A00) << int(intNo);
    EXPECT_EQ(regs.bx, 0x1111) << int(intNo);
    EXPECT_EQ(regs.cx, 0x2222) << int(intNo);
    EXPECT_EQ(regs.dx, 0x3333) << int(intNo);
  }
  EXPECT_EQ(source.services, 0);
  platformRemoveIdleSource(&source);
}

TEST_F(MultitaskerBiosTest, CallsAreLoggedInOrderAndTheLogIsBounded) {
  call(0x21, 0x2B01, 0, 0x4445, 0x5351);
  call(0x2F, 0x1600);
  call(0x21, 0x3000);
  const std::vector<MultitaskerCall> expected = {{0x21, 0x2B01}, {0x2F, 0x1600}, {0x21, 0x3000}};
  EXPECT_EQ(platformMultitaskerCalls(), expected);

  platformSetMultitaskerEnvironment(platformPlainDos5());
  EXPECT_TRUE(platformMultitaskerCalls().empty());
  // Ten calls more than the log can hold must leave it exactly full.
  for (std::size_t i = 0; i < multitaskerCallLogSize + 10; ++i) call(0x2F, 0x1600);
  EXPECT_EQ(platformMultitaskerCalls().size(), multitaskerCallLogSize);
}

// A descriptor with a byte to read, as a caller's key is.
class KeySource : public IdleSource {
 public:
  KeySource() {
    int fds[2];
    if (pipe(fds) == 0) {
      readFd = fds[0];
      writeFd = fds[1];
    }
  }
  ~KeySource() override {
    close(readFd);
    close(writeFd);
  }
  void press() { EXPECT_EQ(write(writeFd, "k", 1), 1); }
  int inputFd() const override { return readFd; }
  // The pipe is read only when the poll reported something, since a read from an empty pipe would
  // block the test. Taking the byte also keeps it from ending the next sleep at once.
  void service() override {
    char c;
    if (polledInputEvents() != 0) {
      EXPECT_EQ(read(readFd, &c, 1), 1);
    }
  }
  int readFd = -1;
  int writeFd = -1;
};

// A program that names what it waits for sleeps until something comes or
// its moment is due: a key, a signal (also one that came just before the
// sleep began), the moment itself. One that names nothing only yields.
TEST_F(MultitaskerBiosTest, ReleasesSleepUntilSomethingComesOrIsDue) {
  LineSignalsGuard signals;
  // The handlers must be in place before the SIGTERM case, because the signal's default action
  // would end the test process.
  platformInstallLineSignals();
  KeySource keys;
  platformAddIdleSource(&keys);
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  struct Case {
    const char* what;
    uint32_t dueInMs;
    void (*meanwhile)(KeySource&);  // just before the release
    uint32_t atLeastMs, belowMs;
  };
  // The bounds tell what ended the sleep. With nothing coming it lasts the full 150 ms, with 200
  // ms allowed for scheduling; a key or signal must end it within 1000 ms, far ahead of the 5000
  // ms moment.
  const Case cases[] = {
      {"nothing comes", 150, nullptr, 150, 150 + 200},
      {"the moment has passed", 0, nullptr, 0, 200},
      {"a key", 5000, [](KeySource& k) { k.press(); }, 0, 1000},
      {"SIGTERM before the sleep", 5000, [](KeySource&) { raise(SIGTERM); }, 0, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A signal noted earlier would end the next sleep at once, so each case starts without one.
    platformClearHangupSignal();
    auto start = steady_clock::now();
    // This also shows that a named moment serves one release only: after the key case, its moment
    // is still almost five seconds away, yet this call must return within 100 ms.
    call(0x28, 0);
    EXPECT_LT(steady_clock::now() - start, milliseconds(100)) << "a release with nothing named only yields";
    platformSetIdleDue(platformClock().monotonicMs() + c.dueInMs);
    // The key or signal comes before the release, so the sleep has to notice what is already
    // pending and not just what arrives later.
    if (c.meanwhile) c.meanwhile(keys);
    start = steady_clock::now();
    call(0x2F, 0x1680);
    const auto slept = steady_clock::now() - start;
    EXPECT_GE(slept, milliseconds(c.atLeastMs));
    EXPECT_LT(slept, milliseconds(c.belowMs));
  }
  platformClearHangupSignal();
  platformRemoveIdleSource(&keys);
}
