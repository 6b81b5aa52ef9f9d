#pragma once
// SIGHUP and SIGTERM: the handler only sets a flag, which every line's
// carrier test reads, so that the door ends through its normal carrier
// path at its next carrier test and never in the middle of a save.
// (Read on every step of the machine, so the flag is kept inline.)
#include <csignal>

extern volatile sig_atomic_t platformHangupFlag;
// Set by every line when something its changes() count counts happens, and
// after each change of the flag above, so that the machine can tell at a
// glance that neither a line nor the signal changed since it last stepped
// its chips.
extern volatile sig_atomic_t platformLineChangePending;
inline bool platformHangupSignalled() { return platformHangupFlag != 0; }
// Installs the handler, and ignores SIGPIPE: a write to a caller who hung
// up fails with EPIPE, which is a lost carrier.
void platformInstallLineSignals();
// Forgets a signal seen.
void platformResetHangupFlag();
// A descriptor that becomes readable when one of the signals comes, for a
// wait that sleeps long: a signal that comes just before the wait begins
// (after the flag was last looked at) still ends it at once. Opened once,
// at start-up (platformOpenHangupWake, which the wiring calls); -1 before.
// platformDrainHangupWake empties it (the flag stays).
void platformOpenHangupWake();
int platformHangupWakeFd();
void platformDrainHangupWake();
