#include "platform/host/hangup_signal.h"

#include <signal.h>

volatile sig_atomic_t platformHangupFlag = 0;

namespace {
void onHangupSignal(int) { platformHangupFlag = 1; }
}  // namespace

void platformResetHangupFlag() { platformHangupFlag = 0; }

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
