#pragma once
// A door session in a known state for one test: a fresh session record, a
// clean screen and key queue, a clock the test steers, and a scratch
// directory as the door's directory.
#include <gtest/gtest.h>

#include <string>

#include "door/report.h"
#include "door/session.h"
#include "platform/host/clock.h"
#include "platform/terminal/keyboard.h"
#include "platform/bios/multitasker_bios.h"
#include "platform/host/program_end.h"
#include "platform/terminal/screen.h"
#include "platform/bios/video_bios.h"
#include "support/program_end_guard.h"
#include "support/test_clock.h"
#include "support/scratch_dir.h"

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doorResetSession();
    platformScreen().reset();
    platformScreen().setWindow(1, 1, 80, 24);
    platformClearKeys();
    platformSetTestKeyboard(true);
    platformSetClock(&clock);
    resetProgramEnd();
    door.programName = "Scrawlmark 1.0";
    door.localMode = true;
    door.colorMonitor = 1;
    door.screenRows = 25;
    door.currentFore = 7;
    door.currentBack = 0;
    door.defaultFore = 7;
    door.defaultBack = 0;
    door.commandStacking = true;
    door.bbsName = "The Lamplight Den BBS";
  }
  void TearDown() override { platformSetClock(nullptr); }

  // The program end as start-up wires it for the door, with the guard, and
  // nothing a test added before.
  static void resetProgramEnd() {
    installProgramEndGuard();
    platformSetEndWording(EndWording{.report = doorEndReport, .show = doorShowEnd});
  }

  // Queues typed text (and Enter for '\r') on the local keyboard.
  static void type(const std::string& keys) {
    for (char c : keys) platformPushKey(static_cast<uint8_t>(c));
  }
  static std::string row(int y) { return platformScreen().rowText(y); }
  static uint8_t attrAt(int x, int y) { return platformScreen().cell(x, y).attr; }

  // The PC's services as start-up finds them on plain DOS 5: the video
  // BIOS and the multitasker interrupts.
  static void installPcServices() {
    platformVideoBiosInstall();
    platformMultitaskerInstall();
    platformSetMultitaskerEnvironment(platformPlainDos5());
  }
  // A status row in its usual colours, naming the caller on node 1.
  static void showStatusRow() {
    door.statusFore = 7;
    door.statusBack = 1;
    door.statusLineOn = 1;
    door.redrawStatus = true;
    door.userFirstName = "ORLAN";
    door.userLastName = "VESKER";
    door.nodeNumber = 1;
  }

  TestClock clock{12, 0, 0};
  ScratchDir dir;
};
