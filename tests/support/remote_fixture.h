#pragma once
// A door session with a remote caller on COM1: the UART model behind the
// built-in driver, and a memory line as the caller's side, so a test sees
// exactly the bytes the caller would receive.
#include "comm/port_layer.h"
#include "comm/uart_driver.h"
#include "platform/idle.h"
#include "platform/line_memory.h"
#include "platform/pc_hardware.h"
#include "support/door_fixture.h"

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

class RemoteDoorTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    connectCallerOnCom1(line);
  }
  void TearDown() override {
    disconnectCallerOnCom1();
    DoorTest::TearDown();
  }
  // What the caller has received since the last call.
  std::string received() {
    // Everything queued leaves the driver's ring and the chip first.
    comDrainOutput();
    while (platformHardwareTick()) {
    }
    platformFlushAll();
    return line.peerTake();
  }

  MemoryLine line;
};
