#pragma once
// Taking in the wall lines other systems sent: the tosser leaves the door's
// mail in the outbound as a point's flow files and packets. Under the
// point's busy flag, each packet for the door (its address, its password)
// is read, each new message of the echo area becomes a wall line through
// the wall's change, in the order they came, and the packet and its flow
// line go only once the wall, the log, the MSGIDs seen and the origins are
// saved. Packets that are wrong are set aside as ".bad" and reported.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/control_file.h"
#include "wall/echo_settings.h"

struct EchoImportLimits {
  std::size_t maxMessages = SIZE_MAX;  // new messages taken; the rest wait
  uint64_t maxMs = UINT64_MAX;         // host milliseconds from the start
  // False: a wall lock held elsewhere is not waited for; the import stops
  // there and the rest waits for the next one.
  bool waitForLocks = true;
  void (*waiting)() = nullptr;          // while a lock is waited for
};

struct EchoImportResult {
  bool busy = false;      // the point's busy flag was someone else's
  bool complete = true;   // everything waiting was taken
  int shown = 0;          // lines put on the wall
  int logged = 0;         // past the day's limit: logged, not shown
  int duplicates = 0;     // MSGIDs taken before
  int badPackets = 0;     // set aside
  std::string problem;    // the mail could not be looked at or taken
};

// What the wall's change needs besides the lines: the page of the exports.
struct EchoWallTarget {
  std::string bbsName;
  std::vector<ExportLine> exports;
};

EchoImportResult echoImport(const EchoSettings& settings, const EchoImportLimits& limits, const EchoWallTarget& target);

// The key a message is known by in the seen set: its MSGID as written, or
// for a message without one a digest of its sender and text.
std::string echoSeenKey(const std::optional<std::string>& msgid, std::string_view fromName, std::string_view text);

// Tests: report a missing or unknown character set again.
void echoResetImportReports();
