/*
 * Start-up and reset share one builder, so both leave programName set.
 */
#include "door/session.h"

namespace {
DoorSession freshSession() {
  DoorSession s;
  s.programName = "Another Lintel 7.0 Door Game";
  return s;
}
}  // namespace

DoorSession door = freshSession();

void doorResetSession() { door = freshSession(); }
