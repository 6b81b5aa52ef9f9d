#pragma once
// The line signals' dispositions (SIGHUP, SIGTERM, SIGPIPE) as a test found
// them, put back when it ends: platformLinesConfigure and
// platformInstallLineSignals set them for the whole process, and a child
// that a later test starts would inherit them.
#include <signal.h>

#include <array>

#include "platform/host/hangup_signal.h"

class SavedLineSignals {
 public:
  SavedLineSignals() {
    for (size_t i = 0; i < signals_.size(); ++i) sigaction(signals_[i], nullptr, &saved_[i]);
  }
  ~SavedLineSignals() {
    for (size_t i = 0; i < signals_.size(); ++i) sigaction(signals_[i], &saved_[i], nullptr);
    platformResetHangupFlag();
  }
  SavedLineSignals(const SavedLineSignals&) = delete;
  SavedLineSignals& operator=(const SavedLineSignals&) = delete;

 private:
  static constexpr std::array<int, 3> signals_ = {SIGHUP, SIGTERM, SIGPIPE};
  std::array<struct sigaction, 3> saved_ {};
};
