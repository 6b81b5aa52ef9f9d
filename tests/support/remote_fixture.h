#pragma once
// A door session with a remote caller on COM1: the UART model behind the
// built-in driver, and a memory line as the caller's side, so a test sees
// exactly the bytes the caller would receive.
#include "comm/port_layer.h"
#include "platform/host/idle.h"
#include "support/memory_line.h"
#include "platform/pc/pc_hardware.h"
#include "support/door_fixture.h"
#include "support/remote_line.h"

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
