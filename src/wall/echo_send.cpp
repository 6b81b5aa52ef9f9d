#include "wall/echo_send.h"

#include <memory>
#include <vector>

#include "echo/ftn_echomail.h"
#include "echo/ftn_inbound.h"
#include "platform/files/dos_file.h"
#include "platform/host/calendar.h"
#include "platform/host/program_end.h"
#include "platform/setup/sysop_report.h"

namespace {
constexpr std::size_t fromNameMost = 35;
// More lines than any queue should hold: a queue that grows past this
// while the inbound stays unusable is read no further.
constexpr std::size_t queueMost = 100000;

bool problemReported = false;

void reportOnce(const std::string& problem) {
  if (problemReported) return;
  problemReported = true;
  platformSysopReport("echo: wall lines stay queued to be sent later: " + problem);
}
}  // namespace

WallSideStep echoQueueStep(const EchoSettings& settings, const QueuedLine& line) {
  struct State {
    QueuedLine line;
    bool appended = false;
    uint64_t queueEnd = 0;
  };
  auto state = std::make_shared<State>(State{line});
  state->line.address = ftnFormatAddress(settings.address);
  WallSideStep step;
  step.commit = [state](const WallSideContext&, std::string& failedName) -> uint16_t {
    // The serial is taken under the wall's locks, so two nodes never get
    // the same one; it is durable before any line carries it.
    std::vector<std::string> serial;
    failedName = echoSerialName;
    if (const uint16_t err = wallReadFileLines(echoSerialName, serial, 1)) return err;
    state->line.serial = nextEchoSerial(serial.empty() ? 0 : serialFromText(serial[0]), platformUnixSeconds());
    if (const uint16_t err = wallReplaceFile(echoSerialName, {serialText(state->line.serial)})) return err;
    failedName = echoQueueName;
    DosFile queue;
    uint16_t err = queue.openAppendHost(echoQueueName);
    if (err == dosFileNotFound) err = queue.createExclusiveHost(echoQueueName);
    if (err != dosOk) return err;
    err = queue.dropTrailingCtrlZ();
    if (err == dosOk) err = queue.size(state->queueEnd);
    if (err == dosOk) {
      state->appended = true;
      err = queue.writeLine(queueLineText(state->line));
    }
    if (err == dosOk) err = queue.sync();
    const uint16_t closed = queue.close();
    if (err != dosOk) {
      // Half a line must not stay behind for the sender to find.
      DosFile undo;
      if (undo.openAppendHost(echoQueueName) == dosOk) undo.truncate(state->queueEnd);
      return err;
    }
    return closed;
  };
  step.undo = [state]() {
    if (!state->appended) return;
    DosFile queue;
    if (queue.openAppendHost(echoQueueName) == dosOk) {
      queue.truncate(state->queueEnd);
      queue.sync();
    }
  };
  return step;
}

std::string echoPacketFor(const EchoSettings& settings, const QueuedLine& line) {
  FtnAddress from = settings.address;
  FtnAddress parsed;
  if (ftnParseAddress(line.address, parsed, FtnAddressForm::point)) from = parsed;
  FtnOutgoingEchomail mail;
  mail.from = from;
  mail.to = settings.uplink;
  mail.password = settings.password;
  // Dated when it was saved, in the time zone it was saved in.
  mail.when = platformLocalCalendarAt(line.savedAt);
  mail.fromName = line.fromName.substr(0, fromNameMost);
  mail.subject = "Wall";
  mail.body.area = settings.area;
  mail.body.serial = line.serial;
  mail.body.pid = echoProductName;
  mail.body.extraKludges = {std::string("WALLCOLOR: ") + line.colorChar};
  mail.body.lines = {line.text};
  mail.body.originText = settings.origin;
  return ftnEchomailPacket(mail);
}

EchoSendResult echoSendQueue(const EchoSettings& settings, bool mayWait, void (*waiting)()) {
  EchoSendResult result;
  if (!settings.on) return result;
  // An empty queue, the usual case at a visit's start, costs one look and
  // no lock: a line queued after the look is sent by its own save.
  {
    DosFile queue;
    uint64_t bytes = 0;
    if (queue.openReadHost(echoQueueName) == dosFileNotFound) return result;
    if (queue.isOpen() && queue.size(bytes) == dosOk && bytes == 0) return result;
  }
  DosFile log;
  if (const uint16_t err = lockWallLog(log, !mayWait, waiting); err != dosOk) {
    result.locked = err == dosLockViolation;
    // Waiting that ran out is a problem; a lock someone holds now is not:
    // whoever holds it sends the queue when done.
    if (!result.locked || mayWait) {
      result.problem = std::string(platformDosErrorText(err)) + " (" + wallLogName + ")";
      reportOnce(result.problem);
    }
    return result;
  }
  std::vector<std::string> lines;
  if (const uint16_t err = wallReadFileLines(echoQueueName, lines, queueMost); err != dosOk) {
    result.problem = std::string(platformDosErrorText(err)) + " (" + echoQueueName + ")";
    reportOnce(result.problem);
    return result;
  }
  std::size_t done = 0;
  for (; done < lines.size(); ++done) {
    QueuedLine line;
    if (queueLineFrom(lines[done], line)) {
      const FtnPlaceResult placed =
          ftnPlacePacket(settings.inbound, echoPacketFor(settings, line), line.serial);
      if (!placed.ok()) {
        result.problem = placed.why;
        break;
      }
      ++result.sent;
    } else {
      platformSysopReport("echo: a line of " + std::string(echoQueueName) + " is not a queued wall line; dropped");
    }
    // Off the queue only now that its packet is whole in the inbound.
    const std::vector<std::string> rest(lines.begin() + static_cast<std::ptrdiff_t>(done) + 1, lines.end());
    if (const uint16_t err = wallReplaceFile(echoQueueName, rest); err != dosOk) {
      // Still queued: sent again later, under the same MSGID.
      result.problem = std::string(platformDosErrorText(err)) + " (" + echoQueueName + ")";
      break;
    }
  }
  result.left = static_cast<int>(lines.size() - done);
  if (!result.problem.empty()) reportOnce(result.problem);
  log.close();
  return result;
}

void echoResetSendReports() { problemReported = false; }
