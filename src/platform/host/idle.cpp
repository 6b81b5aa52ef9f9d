#include "platform/host/idle.h"

#include <poll.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <vector>

#include "platform/host/clock.h"
#include "platform/host/hangup_signal.h"

namespace {
std::vector<IdleSource*>& sources() {
  static std::vector<IdleSource*> list;
  return list;
}
}  // namespace

void platformAddIdleSource(IdleSource* source) {
  auto& list = sources();
  if (std::find(list.begin(), list.end(), source) == list.end()) list.push_back(source);
}

void platformRemoveIdleSource(IdleSource* source) {
  auto& list = sources();
  list.erase(std::remove(list.begin(), list.end(), source), list.end());
}

void platformFlushAll() {
  // Copy: a source may remove itself (a line that lost its peer).
  const std::vector<IdleSource*> list = sources();
  // Bytes still in a serial driver's ring or a UART's holding register go
  // out with the rest: a caller must see an echo before the door pauses.
  for (IdleSource* s : list) s->settle();
  bool inputWaiting = false;
  for (IdleSource* s : list) {
    if (s->sysopOutput()) continue;
    s->flushOutput();
    inputWaiting = inputWaiting || s->inputWaiting();
  }
  // A real clock even under a test clock: this bounds a wait on the host.
  static std::chrono::steady_clock::time_point lastSysopFlush{};
  const auto now = std::chrono::steady_clock::now();
  if (inputWaiting && now - lastSysopFlush < std::chrono::milliseconds(platformSysopRedrawDelayMs)) return;
  lastSysopFlush = now;
  for (IdleSource* s : list) {
    if (s->sysopOutput()) s->flushOutput();
  }
}

namespace {
// What the next time-slice release sleeps; see idle.h.
uint32_t nextSliceMs = platformFirstSliceMs;
bool waitingIdle = false;
// When the door next has something to do by the clock (see idle.h).
uint64_t dueAtMs = UINT64_MAX;

// A release that does not only yield: until just after the door's next
// moment, at most the longest; with the sysop's screen and no moment
// named, until just after the clock's next second.
uint32_t sleepSliceMs(bool watched) {
  if (dueAtMs == UINT64_MAX) {
    if (!watched) return platformLongestUnwatchedSliceMs;
    const uint32_t intoSecond = std::min<uint32_t>(platformTimeOfDay().hundredths, 99) * 10u;
    return 1000 - intoSecond + platformSecondMarginMs;
  }
  const uint64_t longest = watched ? platformLongestSliceMs : platformLongestUnwatchedSliceMs;
  const uint64_t now = platformClock().monotonicMs();
  const uint64_t until = dueAtMs > now ? std::min(dueAtMs - now, longest) : 0;
  return static_cast<uint32_t>(until) + platformSecondMarginMs;
}
// Flushes, waits up to maxMs, services every source. True when the wait
// ended early: a descriptor was ready or a signal came.
bool waitOnce(uint32_t maxMs) {
  platformFlushAll();
  // A byte that a serial chip's pace holds back is due at a known time,
  // often well within a millisecond.
  constexpr uint64_t nsPerMs = 1'000'000;
  constexpr uint64_t nsPerSecond = 1'000'000'000;
  const std::vector<IdleSource*> list = sources();
  uint64_t timeoutNs = uint64_t{maxMs} * nsPerMs;
  for (IdleSource* s : list) timeoutNs = std::min(timeoutNs, s->dueInNs());
  std::vector<pollfd> fds;
  std::vector<int> inputAt(list.size(), -1);
  fds.reserve(list.size() * 2);
  for (size_t i = 0; i < list.size(); ++i) {
    IdleSource* s = list[i];
    if (int fd = s->inputFd(); fd >= 0) {
      inputAt[i] = static_cast<int>(fds.size());
      // POLLRDHUP: a TCP caller who hung up shows it here already.
      fds.push_back(pollfd{fd, static_cast<short>(POLLIN | POLLRDHUP), 0});
    }
    if (int fd = s->outputFd(); fd >= 0) fds.push_back(pollfd{fd, POLLOUT, 0});
  }
  // SIGHUP and SIGTERM end any wait, also one that begins just after they
  // came.
  const int signalFd = platformHangupWakeFd();
  const size_t signalAt = fds.size();
  if (signalFd >= 0) fds.push_back(pollfd{signalFd, POLLIN, 0});
  int rc = 0;
  if (!fds.empty() || timeoutNs > 0) {
    const timespec timeout{static_cast<time_t>(timeoutNs / nsPerSecond), static_cast<long>(timeoutNs % nsPerSecond)};
    rc = ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
  }
  // A wait of no time still gives the processor to whatever else is ready.
  if (timeoutNs == 0 && rc == 0) sched_yield();
  if (rc > 0 && signalFd >= 0 && fds[signalAt].revents != 0) platformDrainHangupWake();
  // Every source gets its turn: servicing is cheap when nothing is pending,
  // and a source may have state (a carrier change) that no descriptor shows.
  // Each learns what the wait saw on its input, unless the wait failed.
  for (size_t i = 0; i < list.size(); ++i) {
    IdleSource* s = list[i];
    s->setPolledInputEvents(rc >= 0 && inputAt[i] >= 0 ? fds[static_cast<size_t>(inputAt[i])].revents : -1);
    s->service();
    s->setPolledInputEvents(-1);
  }
  return rc != 0;
}
}  // namespace

void platformIdle(uint32_t maxMs) {
  waitOnce(maxMs);
  // A wait of another kind: the door is doing something (a delay, a wait on
  // the hardware), so its next release starts short again.
  nextSliceMs = platformFirstSliceMs;
}

void platformReleaseTimeSlice() {
  // The sysop's screen is an idle source while it is up.
  const std::vector<IdleSource*>& list = sources();
  const bool watched = std::any_of(list.begin(), list.end(), [](const IdleSource* s) { return s->sysopOutput(); });
  // A release after one that nothing woke, with no other wait between:
  // the program has nothing to do, and sleeps until something comes or is
  // due.
  waitingIdle = nextSliceMs != platformFirstSliceMs;
  const uint32_t ms = waitingIdle ? platformClock().releaseSleepMs(sleepSliceMs(watched)) : platformFirstSliceMs;
  const bool woken = waitOnce(ms);
  waitingIdle = false;
  // The moment is the door's to name again, before its next sleep; one it
  // reached or passed is spent.
  if (dueAtMs != UINT64_MAX && platformClock().monotonicMs() >= dueAtMs) dueAtMs = UINT64_MAX;
  nextSliceMs = woken ? platformFirstSliceMs : std::max<uint32_t>(ms, 1);
}

uint32_t platformNextSliceMs() { return nextSliceMs; }
void platformSetIdleDue(uint64_t clockMs) { dueAtMs = clockMs; }
bool platformWaitingIdle() { return waitingIdle; }
