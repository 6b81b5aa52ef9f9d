#include "wall/echo_send.h"

#include <memory>
#include <vector>

#include "echo/ftn_body.h"
#include "echo/ftn_inbound.h"
#include "platform/files/dos_file.h"
#include "platform/host/calendar.h"
#include "platform/host/program_end.h"
#include "platform/setup/sysop_report.h"

namespace {
// FTSC product code of a program that has none of its own.
constexpr uint16_t noProductCode = 0xFE;
constexpr std::size_t fromNameMost = 35;
// More lines than any queue should hold: a queue that grows past this
// while the inbound stays unusable is read no further.
constexpr std::size_t queueMost = 100000;

bool problemReported = false;

FtnDate ftnDateOf(const CalendarTime& t) {
  return FtnDate{t.year, t.month, t.day, t.hour, t.minute, t.second};
}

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

FtnPacket echoPacketFor(const EchoSettings& settings, const QueuedLine& line) {
  FtnAddress from = settings.address;
  FtnAddress parsed;
  if (ftnParseAddress(line.address, parsed, FtnAddressForm::point)) from = parsed;
  FtnPacket packet;
  packet.header.origin = from;
  packet.header.destination = settings.uplink;
  packet.header.date = ftnDateOf(platformLocalCalendar());
  packet.header.productCode = noProductCode;
  packet.header.revisionMajor = 1;
  packet.header.revisionMinor = 0;
  packet.header.password = settings.password;

  FtnEchoBody body;
  body.area = settings.area;
  body.origin = from;
  body.serial = line.serial;
  body.utcOffsetMinutes = line.utcOffsetMinutes;
  body.pid = echoProductName;
  body.extraKludges = {std::string("WALLCOLOR: ") + line.colorChar};
  body.lines = {line.text};
  body.originText = settings.origin;

  FtnPackedMessage message;
  message.originNode = from.node;
  message.originNet = from.net;
  message.destinationNode = settings.uplink.node;
  message.destinationNet = settings.uplink.net;
  message.dateTime = ftnMessageDateText(ftnDateOf(platformLocalCalendarAt(line.savedAt)));
  message.toName = "All";
  message.fromName = line.fromName.substr(0, fromNameMost);
  message.subject = "Wall";
  message.text = ftnComposeEchoBody(body);
  packet.messages.push_back(std::move(message));
  return packet;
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
          ftnPlacePacket(settings.inbound, ftnWritePacket(echoPacketFor(settings, line)), line.serial);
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
