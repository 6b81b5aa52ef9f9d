#include "platform/host/bounded_write.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {
// The handler only has to be there: its signal interrupts the write.
void onTimer(int) {}

// The timer's signal, for as long as one write lasts: a handler without
// SA_RESTART (so the write returns with EINTR), the signal unblocked, and a
// timer of our own, so that the interval timer someone else may use stays
// untouched. Everything is put back by the destructor.
class WriteTimer {
 public:
  explicit WriteTimer(uint32_t ms) {
    struct sigaction action {};
    action.sa_handler = onTimer;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGALRM, &action, &previousAction_);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &alarm, &previousMask_);
    struct sigevent event {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    armed_ = timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
    if (armed_) {
      struct itimerspec when {};
      when.it_value.tv_sec = ms / 1000;
      when.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
      armed_ = timer_settime(timer_, 0, &when, nullptr) == 0;
      if (!armed_) timer_delete(timer_);
    }
  }
  ~WriteTimer() {
    if (armed_) timer_delete(timer_);
    // A signal the timer raised just as the write ended is taken by our
    // handler before the old mask and handler come back.
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    sigaction(SIGALRM, &previousAction_, nullptr);
  }
  WriteTimer(const WriteTimer&) = delete;
  WriteTimer& operator=(const WriteTimer&) = delete;
  bool armed() const { return armed_; }

 private:
  struct sigaction previousAction_ {};
  sigset_t previousMask_ {};
  timer_t timer_ {};
  bool armed_ = false;
};
}  // namespace

bool platformWriteBounded(int fd, std::string_view bytes, uint32_t maxMs) {
  struct pollfd room {fd, POLLOUT, 0};
  if (::poll(&room, 1, 0) != 1 || (room.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 ||
      (room.revents & POLLOUT) == 0) {
    return false;
  }
  const int savedErrno = errno;
  bool whole = false;
  {
    const WriteTimer timer(maxMs);
    // Without a timer nothing would bound the write: the bytes are dropped.
    if (timer.armed()) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      whole = n == static_cast<ssize_t>(bytes.size());
    }
  }
  errno = savedErrno;
  return whole;
}
