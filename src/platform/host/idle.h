#pragma once
// Everything the door waits on (the sysop's terminal, the caller's lines)
// registers as an idle source. While the door idles or delays, the platform
// flushes their output and sleeps in one poll() over all of them, so that a
// waiting door costs next to no CPU and still reacts to the first byte.
#include <cstdint>

class IdleSource {
 public:
  virtual ~IdleSource() = default;
  // Writes out whatever output is buffered.
  virtual void flushOutput() {}
  // File descriptor to wait on for input, or -1.
  virtual int inputFd() const { return -1; }
  // File descriptor to wait on until it can take output (buffered output
  // pending), or -1.
  virtual int outputFd() const { return -1; }
  // Called after the wait when one of the descriptors is ready (or after
  // every wait, for sources that need it); takes input in.
  virtual void service() {}
  // Output only the sysop sees (the local screen). The caller's output is
  // flushed before it, so that an echo never waits behind a redraw.
  virtual bool sysopOutput() const { return false; }
  // Input taken in and not yet passed on (a line's read-ahead): while a
  // caller has some, the sysop's screen waits, as a redraw would only hold
  // up the next echo.
  virtual bool inputWaiting() const { return false; }
  // Moves along what is still inside the source before any output is
  // flushed (the serial chips hand the bytes in their registers and the
  // driver's ring to their lines), so that a flush takes everything.
  virtual void settle() {}
  // Nanoseconds from now until the source needs servicing although none of
  // its descriptors will show it (a byte a serial chip holds back to its
  // line's pace), or UINT64_MAX.
  virtual uint64_t dueInNs() const { return UINT64_MAX; }

  // What the idle loop's wait, just before service(), saw on inputFd(): its
  // poll() events, 0 for nothing at all, or -1 when the descriptor was not
  // waited on (service() called from elsewhere). A source may then leave a
  // quiet descriptor alone instead of asking it again.
  int polledInputEvents() const { return polledInputEvents_; }
  void setPolledInputEvents(int events) { polledInputEvents_ = events; }

 private:
  int polledInputEvents_ = -1;
};

void platformAddIdleSource(IdleSource* source);
void platformRemoveIdleSource(IdleSource* source);

// Flushes every source's output: the caller's first, then the sysop's
// screen, unless a caller's input is already waiting (then the screen
// follows at a later flush, at most platformSysopRedrawDelayMs late).
void platformFlushAll();
constexpr uint32_t platformSysopRedrawDelayMs = 100;

// Gives up the processor: flushes, then waits up to maxMs for input on any
// source (returning at the first byte) and services the sources.
void platformIdle(uint32_t maxMs);

// A slice of the platform's own waits for a key (the local log-on's reading
// waits five of them at a time). Input ends such a wait at its first byte.
constexpr uint32_t platformTimeSliceMs = 20;

// The multitaskers' time-slice release: gives the processor back. A
// program that named what it waits for first (platformSetIdleDue: its next
// moment by the clock, or that nothing is due) has nothing to do until
// then: the release sleeps until something comes (the caller's line, the
// sysop's keys, a signal, a paced character due) or that moment, and
// platformSecondMarginMs past it; at most platformLongestSliceMs with a
// sysop's screen (and with nothing due, until just after the clock's next
// second) and platformLongestUnwatchedSliceMs without. The key wait names
// its moment before every release: its time limit, its inactivity limit,
// and with a sysop's screen the status row's next second. So a waiting
// door wakes once a second with the sysop's screen, when the time left on
// the row changes, and without one only when it has something to do; a
// key wakes it once. Any other release (start-up's, while the door waits
// for a RIP answer) only yields the processor to whatever else is ready.
constexpr uint32_t platformLongestSliceMs = 1000;
constexpr uint32_t platformSecondMarginMs = 10;
constexpr uint32_t platformLongestUnwatchedSliceMs = 10000;
void platformReleaseTimeSlice();
// True while a release waits that the program named its moment for: it
// has taken in all it had and has nothing to do until more comes. A line
// may then tell it that no more will.
bool platformWaitingIdle();
// The program's next moment, in milliseconds of platformClock()'s monotonic
// clock (UINT64_MAX: nothing is due), for the next release only.
void platformSetIdleDue(uint64_t clockMs);
