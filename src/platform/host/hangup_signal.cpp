#include "platform/host/hangup_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

volatile sig_atomic_t platformHangupFlag = 0;
volatile sig_atomic_t platformLineChangePending = 0;

namespace {
// The self-pipe: the handler writes a byte, the idle loop polls the read
// end. Both ends are non-blocking, so the handler never waits.
int wakePipe[2] = {-1, -1};

void onHangupSignal(int) {
  platformHangupFlag = 1;
  platformLineChangePending = 1;
  const int saved = errno;
  if (wakePipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &byte, 1);
  }
  errno = saved;
}
}  // namespace

void platformResetHangupFlag() {
  platformHangupFlag = 0;
  platformLineChangePending = 1;
  platformDrainHangupWake();
}

void platformOpenHangupWake() {
  if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe[0] = wakePipe[1] = -1;
}

int platformHangupWakeFd() { return wakePipe[0]; }

void platformDrainHangupWake() {
  if (wakePipe[0] < 0) return;
  char buffer[64];
  while (::read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

void platformInstallLineSignals() {
  struct sigaction action {};
  action.sa_handler = onHangupSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in poll() returns at once, and the door sees the
  // lost carrier at its next test instead of after the wait.
  action.sa_flags = 0;
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}
