#pragma once
// Sending the wall's lines to other systems, never lost and never twice: a
// save puts its line in the queue inside the wall's own change (so the
// queue holds exactly the lines the wall got), and only the queue is sent.
// Each line becomes one message in one packet handed to the tosser's
// inbound; only then is it taken off the queue. A kill between the two
// sends the line again with the same MSGID, which the tosser drops.
#include <cstdint>
#include <string>

#include "wall/echo_settings.h"
#include "wall/echo_state.h"
#include "wall/wall_file.h"

// The step of a save's change that queues its line: the MSGID serial is
// taken (and the serial file moved on) and the line appended to the queue,
// made durable; the queue is cut back when the save fails. line.serial
// and line.address are set by the step.
WallSideStep echoQueueStep(const EchoSettings& settings, const QueuedLine& line);

// The packet of one queued line, as bytes.
std::string echoPacketFor(const EchoSettings& settings, const QueuedLine& line);

struct EchoSendResult {
  int sent = 0;
  int left = 0;          // still queued
  bool locked = false;   // another process had the lock (and sends them)
  std::string problem;   // why lines stay queued, for the sysop
};

// Sends the queue of the current door directory under the log's lock.
// mayWait: wait for the lock as a change does (waiting runs meanwhile);
// else a lock held elsewhere means someone else is at it, and nothing is
// done. A problem is reported to the sysop once per run of the program.
EchoSendResult echoSendQueue(const EchoSettings& settings, bool mayWait, void (*waiting)() = nullptr);

// Tests: report a problem again.
void echoResetSendReports();
