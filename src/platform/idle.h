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
};

void platformAddIdleSource(IdleSource* source);
void platformRemoveIdleSource(IdleSource* source);

// Flushes every source's output.
void platformFlushAll();

// Gives up the processor: flushes, then waits up to maxMs for input on any
// source (returning at the first byte) and services the sources.
void platformIdle(uint32_t maxMs);

// How long one time-slice release may sleep, in milliseconds. A waiting
// door releases its slice over and over, so this sets how often it wakes up
// for nothing: at 10 ms the wake-ups alone came near half a per cent of a
// core. Input still ends the sleep at its first byte.
constexpr uint32_t platformTimeSliceMs = 20;
