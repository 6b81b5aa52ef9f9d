#pragma once
// The waits of the serial code on its hardware: for room on the line, for
// the transmit ring, for the drain at the end. While the line takes bytes
// such a wait only lets the hardware move; once nothing moves it sleeps
// until a line can take output or brings input (or a short slice passes),
// so that a stalled line costs no processor time.
//
// A stalled wait can last as long as the caller does not read, so the
// program above watches the rest of the world from it: before each sleep
// the wait calls the hook that the program registered (the door checks its
// carrier, the hang-up signals, the time limit and the sysop's keys there;
// the hook may end the program). While the hook runs the line is known to
// take nothing: a byte sent from inside it is dropped rather than waited
// for, so that an ending never waits on the stalled line again.
#include <cstdint>

using ComWaitHook = void (*)();
void comSetWaitHook(ComWaitHook hook);

// The longest sleep of a stalled wait between two calls of the hook.
constexpr uint32_t comStallSliceMs = 200;

// One pass of a wait. watch: call the hook before sleeping (the drain at
// the end of the program does not: the program is already ending).
void comWaitPass(bool watch = true);
// The waits' state, kept inline: every byte sent asks for it.
struct ComWaitState {
  int spins = 0;
  bool stalled = false;
};
extern ComWaitState comWaitState;

// A pass of a wait that made progress, or its end: the next sleep comes
// only after a while without progress again.
inline void comWaitProgress() { comWaitState = ComWaitState{}; }

// True from a stalled wait's first sleep until it makes progress again:
// the line takes nothing.
inline bool comLineStalled() { return comWaitState.stalled; }
