#pragma once
// A remote caller's line behind COM1, opened as start-up opens it: for the
// door tests' fixture and for the fuzz target of the caller's bytes alike.
#include "comm/port_layer.h"
#include "comm/uart_driver.h"
#include "door/session.h"
#include "platform/lines/line.h"
#include "platform/pc/pc_hardware.h"

// Puts the caller's line behind COM1 of a fresh machine and opens the port
// through the built-in driver at 38400 bit/s, as start-up does for a remote
// caller; the session then counts as remote with its port open.
inline void connectCallerOnCom1(Line& line) {
  platformResetPcHardware();
  platformSetSerialLine(1, &line);
  uartInit();
  comInit();
  comGetDefaultPorts(door.portBase, door.portIrq);
  comSetPorts(door.portBase, door.portIrq);
  comSelectUart();
  door.comPort = 1;
  comOpen(1);
  comSetRate(38400);
  door.portOpen = true;
  door.localMode = false;
}

inline void disconnectCallerOnCom1() {
  comClose(1);
  platformSetSerialLine(1, nullptr);
}
