#include "comm/port_wait.h"

#include "platform/idle.h"
#include "platform/pc_hardware.h"

namespace {
// Passes without progress before a wait sleeps: the hardware often needs a
// few steps to move the next byte, and a sleep there would slow a line that
// is only busy.
constexpr int spinsBeforeSleep = 32;

ComWaitHook waitHook = nullptr;
bool inHook = false;
}  // namespace

ComWaitState comWaitState;

void comSetWaitHook(ComWaitHook hook) { waitHook = hook; }

void comWaitPass(bool watch) {
  if (platformHardwareTick()) {
    comWaitProgress();
    return;
  }
  if (++comWaitState.spins < spinsBeforeSleep) return;
  comWaitState.spins = 0;
  comWaitState.stalled = true;
  // The hook's own output may reach another wait; it is not watched again
  // from there.
  if (watch && waitHook && !inHook) {
    inHook = true;
    waitHook();
    inHook = false;
  }
  platformIdle(comStallSliceMs);
}
