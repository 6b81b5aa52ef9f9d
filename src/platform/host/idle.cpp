#include "platform/host/idle.h"

#include <poll.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <array>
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

// The sources as they are when a flush or a wait begins: a source may
// remove itself meanwhile (a line that lost its peer). There are a few, so
// the copy and the wait's descriptors sit on the stack: a waiting door
// that wakes for every key would otherwise allocate for each.
class Snapshot {
 public:
  static constexpr size_t few = 16;
  Snapshot() {
    const std::vector<IdleSource*>& list = sources();
    size_ = list.size();
    if (size_ > few) heap_.assign(list.begin(), list.end());
    else std::copy(list.begin(), list.end(), few_.begin());
  }
  IdleSource* const* begin() const { return size_ > few ? heap_.data() : few_.data(); }
  IdleSource* const* end() const { return begin() + size_; }
  size_t size() const { return size_; }
  IdleSource* operator[](size_t i) const { return begin()[i]; }

 private:
  std::array<IdleSource*, few> few_{};
  std::vector<IdleSource*> heap_;
  size_t size_ = 0;
};

// A small array on the stack, or on the heap when more is needed.
template <typename T, size_t N>
class StackOrHeap {
 public:
  explicit StackOrHeap(size_t n) {
    if (n > N) heap_.resize(n);
  }
  T* data() { return heap_.empty() ? few_.data() : heap_.data(); }

 private:
  std::array<T, N> few_{};
  std::vector<T> heap_;
};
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
  const Snapshot list;
  // Bytes still in a serial driver's ring or a UART's holding register go
  // out with the rest: a caller must see an echo before the door pauses.
  for (IdleSource* s : list) s->settle();
  bool inputWaiting = false;
  for (IdleSource* s : list) {
    if (s->sysopOutput()) continue;
    s->flushOutput();
    inputWaiting = inputWaiting || s->inputWaiting();
  }
  if (std::none_of(list.begin(), list.end(), [](const IdleSource* s) { return s->sysopOutput(); })) return;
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
bool waitingIdle = false;
// The program's next moment (see idle.h), and whether it named one for the
// coming release.
uint64_t dueAtMs = UINT64_MAX;
bool dueNamed = false;

// A release that sleeps: until just after the program's next moment, at
// most the longest; with the sysop's screen and nothing due, until just
// after the clock's next second.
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
  const Snapshot list;
  uint64_t timeoutNs = uint64_t{maxMs} * nsPerMs;
  for (IdleSource* s : list) timeoutNs = std::min(timeoutNs, s->dueInNs());
  StackOrHeap<pollfd, 2 * Snapshot::few + 1> fdStore(2 * list.size() + 1);
  StackOrHeap<int, Snapshot::few> inputStore(list.size());
  pollfd* fds = fdStore.data();
  int* inputAt = inputStore.data();
  size_t count = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    IdleSource* s = list[i];
    inputAt[i] = -1;
    if (int fd = s->inputFd(); fd >= 0) {
      inputAt[i] = static_cast<int>(count);
      // POLLRDHUP: a TCP caller who hung up shows it here already.
      fds[count++] = pollfd{fd, static_cast<short>(POLLIN | POLLRDHUP), 0};
    }
    if (int fd = s->outputFd(); fd >= 0) fds[count++] = pollfd{fd, POLLOUT, 0};
  }
  // SIGHUP and SIGTERM end any wait, also one that begins just after they
  // came.
  const int signalFd = platformHangupWakeFd();
  const size_t signalAt = count;
  if (signalFd >= 0) fds[count++] = pollfd{signalFd, POLLIN, 0};
  int rc = 0;
  if (count > 0 || timeoutNs > 0) {
    const timespec timeout{static_cast<time_t>(timeoutNs / nsPerSecond), static_cast<long>(timeoutNs % nsPerSecond)};
    rc = ::ppoll(fds, count, &timeout, nullptr);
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

void platformIdle(uint32_t maxMs) { waitOnce(maxMs); }

void platformReleaseTimeSlice() {
  // The sysop's screen is an idle source while it is up.
  const std::vector<IdleSource*>& list = sources();
  const bool watched = std::any_of(list.begin(), list.end(), [](const IdleSource* s) { return s->sysopOutput(); });
  // A program that named what it waits for has nothing to do until then.
  waitingIdle = dueNamed;
  dueNamed = false;
  waitOnce(waitingIdle ? platformClock().releaseSleepMs(sleepSliceMs(watched)) : 0);
  waitingIdle = false;
}

void platformSetIdleDue(uint64_t clockMs) {
  dueAtMs = clockMs;
  dueNamed = true;
}
bool platformWaitingIdle() { return waitingIdle; }
