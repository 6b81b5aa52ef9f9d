#pragma once
// A remote caller's line behind COM1, opened as start-up opens it: for the
// door tests' fixture, the fuzz target of the caller's bytes and the output
// path's benchmark alike.
#include <cstdint>
#include <string>

#include "comm/port_layer.h"
#include "door/input.h"
#include "door/session.h"
#include "platform/lines/line.h"
#include "platform/pc/pc_hardware.h"

// Puts the caller's line behind COM1 of a fresh machine and opens the port
// through the built-in driver (38400 bit/s unless asked otherwise), as
// start-up does for a remote caller; the session then counts as remote with
// its port open.
inline void connectCallerOnCom1(Line& line, int32_t rate = 38400) {
  platformResetPcHardware();
  platformSetSerialLine(1, &line);
  uartInit();
  comInit();
  comGetDefaultPorts(door.portBase, door.portIrq);
  comSetPorts(door.portBase, door.portIrq);
  door.comPort = 1;
  door.useFossil = 0;
  door.fossilPreset = false;
  doorPortOpen(rate);
  door.localMode = false;
}

// Takes every key of the caller's that has reached the door, moving the
// hardware on while the driver's ring is empty: a few quiet passes in a row
// say the chip holds nothing more.
inline std::string takeCallerKeys() {
  std::string got;
  uint8_t key = 0;
  for (int idle = 0; idle < 16;) {
    if (doorReadRemoteKey(key)) {
      got.push_back(static_cast<char>(key));
      idle = 0;
    } else {
      platformHardwareTick();
      ++idle;
    }
  }
  return got;
}

inline void disconnectCallerOnCom1() {
  comClose(1);
  platformSetSerialLine(1, nullptr);
}
