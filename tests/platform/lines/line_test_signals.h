#pragma once
// Puts the signal dispositions that the lines install back as they were, so
// that tests of other parts in the same program see the defaults.
#include <signal.h>

class LineSignalsGuard {
 public:
  LineSignalsGuard() {
    for (int i = 0; i < 3; ++i) sigaction(signals_[i], nullptr, &saved_[i]);
  }
  ~LineSignalsGuard() {
    for (int i = 0; i < 3; ++i) sigaction(signals_[i], &saved_[i], nullptr);
  }
  LineSignalsGuard(const LineSignalsGuard&) = delete;
  LineSignalsGuard& operator=(const LineSignalsGuard&) = delete;

 private:
  const int signals_[3] = {SIGHUP, SIGTERM, SIGPIPE};
  struct sigaction saved_[3] {};
};
