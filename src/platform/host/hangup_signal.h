#pragma once
// SIGHUP and SIGTERM: the handler only sets a flag, which every line's
// carrier test reads, so that the door ends through its normal carrier
// path at its next carrier test and never in the middle of a save.
// (Read on every step of the machine, so the flag is kept inline.)
#include <csignal>

extern volatile sig_atomic_t platformHangupFlag;
inline bool platformHangupSignalled() { return platformHangupFlag != 0; }
// Installs the handler, and ignores SIGPIPE: a write to a caller who hung
// up fails with EPIPE, which is a lost carrier.
void platformInstallLineSignals();
// Forgets a signal seen.
void platformResetHangupFlag();
