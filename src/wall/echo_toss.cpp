#include "wall/echo_toss.h"

#include <memory>
#include <set>

#include "config/drop_file.h"
#include "echo/ftn_body.h"
#include "echo/ftn_charset.h"
#include "echo/ftn_outbound.h"
#include "echo/ftn_packet.h"
#include "platform/files/dos_file.h"
#include "platform/host/calendar.h"
#include "platform/host/clock.h"
#include "platform/host/program_end.h"
#include "platform/setup/sysop_report.h"
#include "wall/echo_state.h"
#include "wall/remote_line.h"
#include "wall/run_wall.h"
#include "wall/wall_file.h"
#include "wall/wall_origins.h"

namespace {
constexpr std::size_t logTextMost = 255;
// More than the seen set and a day's counts can ever hold.
constexpr std::size_t stateLinesMost = echoSeenMost + 1;
constexpr std::size_t dayLinesMost = 100000;

std::set<std::string> charsetsReported;

void report(const std::string& text) { platformSysopReport("echo: " + text); }

// One message on its way to the wall.
struct Taken {
  RemoteLine line;
  bool shown = true;
};

enum class PacketOutcome : uint8_t {
  done,        // every message of it is saved: it may go
  setAside,    // it was wrong and is now a ".bad" file
  unreadable,  // it could not be read: it stays for another time
  stopped,     // the budget or a held lock ended the import inside it
};

class Importer {
 public:
  Importer(const EchoSettings& settings, const EchoImportLimits& limits, const EchoWallTarget& target,
           EchoImportResult& result)
      : s_(settings), limits_(limits), target_(target), result_(result), startMs_(platformHostMs()) {}

  // The door directory's record of what was taken and counted; false (and
  // a problem) when it cannot be read, in which case nothing is taken.
  bool load() {
    std::vector<std::string> lines;
    if (const uint16_t err = wallReadFileLines(echoSeenName, lines, stateLinesMost)) return failed(err, echoSeenName);
    seen_ = SeenSet(lines);
    if (const uint16_t err = wallReadFileLines(echoDayName, lines, dayLinesMost)) return failed(err, echoDayName);
    day_ = dayCountsFromLines(lines);
    return true;
  }

  PacketOutcome packet(const std::string& path);

 private:
  bool failed(uint16_t err, const std::string& name) {
    result_.problem = std::string(platformDosErrorText(err)) + " (" + name + ")";
    return false;
  }
  bool budgetLeft() const {
    return taken_ < limits_.maxMessages && platformHostMs() - startMs_ < limits_.maxMs;
  }
  PacketOutcome setAside(const std::string& path, const std::string& why);
  // Adds what the message becomes when it is one to take: of the area,
  // new, not the door's own, with a line of text.
  void take(const FtnPackedMessage& message, const FtnPacketHeader& header, std::vector<Taken>& out);
  // Saves what a packet brought in one change of the wall; false when a
  // lock held elsewhere stopped it (nothing saved).
  bool save(const std::vector<Taken>& taken);

  const EchoSettings& s_;
  const EchoImportLimits& limits_;
  const EchoWallTarget& target_;
  EchoImportResult& result_;
  uint64_t startMs_;
  std::size_t taken_ = 0;
  SeenSet seen_;
  DayCounts day_;
};

PacketOutcome Importer::setAside(const std::string& path, const std::string& why) {
  std::string badPath, badWhy;
  ++result_.badPackets;
  if (bsoSetAsideBad(path, badPath, badWhy) != dosOk) {
    report("packet " + path + " " + why + "; it could not be set aside: " + badWhy);
    return PacketOutcome::unreadable;
  }
  report("packet " + path + " " + why + "; set aside as " + badPath);
  return PacketOutcome::setAside;
}

PacketOutcome Importer::packet(const std::string& path) {
  // A packet found in the point's directory under a link is left alone, as
  // one a flow line names: setting it aside would rename the link's target.
  if (dosHostEntryKind(path) != DosEntryKind::regular) {
    report("packet " + path + " is not a file of its own (a link, a directory, a FIFO or a device); left alone");
    return PacketOutcome::unreadable;
  }
  FtnPacket packet;
  const FtnPacketResult read = ftnReadPacketFile(path, packet);
  if (read.error == FtnPacketError::unreadable) {
    report("packet " + path + " cannot be read: " + read.why);
    return PacketOutcome::unreadable;
  }
  // A packet cut short may still say whom it is for: the header is checked
  // first, so that one for another system is reported as such.
  const FtnPacketHeader& h = packet.header;
  if (read.error != FtnPacketError::truncatedHeader && read.error != FtnPacketError::tooLarge) {
    if (!(h.destination == s_.address)) {
      return setAside(path, "is addressed to " + ftnFormatAddress(h.destination) + ", not to the door (" +
                                ftnFormatAddress(s_.address) + ")");
    }
    if (!ftnPasswordsMatch(h.password, s_.password)) {
      return setAside(path, "from " + ftnFormatAddress(h.origin) + " has the wrong password");
    }
  }
  if (!read.ok()) return setAside(path, "is not a whole packet: " + read.why);

  std::vector<Taken> taken;
  bool stopped = false;
  for (const FtnPackedMessage& message : packet.messages) {
    if (!budgetLeft()) {
      stopped = true;
      break;
    }
    take(message, h, taken);
  }
  if (!taken.empty() && !save(taken)) return PacketOutcome::stopped;
  return stopped ? PacketOutcome::stopped : PacketOutcome::done;
}

void Importer::take(const FtnPackedMessage& message, const FtnPacketHeader& header, std::vector<Taken>& out) {
  const FtnParsedBody body = ftnParseBody(message.text);
  if (!body.hasArea || upperString(body.area) != s_.area) return;
  const std::string key = echoSeenKey(ftnKludgeValue(body, "MSGID"), message.fromName, message.text);
  if (seen_.contains(key)) {
    ++result_.duplicates;
    return;
  }
  // The door's own lines, should the tosser hand them back.
  if (body.msgidAddressValid && body.msgidAddress == s_.address) return;
  bool found = false;
  const std::string first = ftnFirstTextLine(body, found);
  seen_.add(key);
  if (!found) return;

  const FtnCharset charset = ftnCharsetFromChrs(body.hasChrs ? body.chrs : "");
  if (!ftnCharsetKnown(charset)) {
    const std::string name = body.hasChrs ? body.chrs : "none";
    if (charsetsReported.insert(name).second) {
      report("a message from " + ftnFormatAddress(header.origin) + " names the character set \"" + name +
             "\"; read as CP437");
    }
  }
  const FtnAddress from = body.msgidAddressValid   ? body.msgidAddress
                          : body.originAddressValid ? body.originAddress
                                                    : header.origin;
  const std::string fromText = ftnFormatAddress(from);
  Taken t;
  t.line.name = remoteNameFrom(ftnDecodeToCp437(message.fromName, charset));
  t.line.text = remoteTextSafe(ftnDecodeToCp437(first, charset), logTextMost);
  const char color = remoteColorChar(ftnKludgeValue(body, "WALLCOLOR"));
  t.line.colorChar = color != '\0' ? color : drawColorChar();
  const std::string originText = remoteTextSafe(ftnDecodeToCp437(body.originText, charset), logTextMost);
  t.line.origin = originText.empty() ? fromText : fromText + " " + originText;

  const uint32_t count = day_.countOne(platformLocalCalendar().dayNumber, fromText);
  t.shown = count <= s_.limit;
  if (count == static_cast<uint32_t>(s_.limit) + 1) {
    report("lines from " + fromText + " reached ECHOLIMIT " + std::to_string(s_.limit) +
           " today; the rest of the day's are logged, not shown");
  }
  ++taken_;
  out.push_back(std::move(t));
}

bool Importer::save(const std::vector<Taken>& taken) {
  WallChange change;
  std::vector<std::string> added;
  for (const Taken& t : taken) {
    const std::vector<std::string> entry = remoteLogEntry(t.line);
    change.logEntry.insert(change.logEntry.end(), entry.begin(), entry.end());
    if (t.shown) added.push_back(remoteWallLine(t.line));
  }
  // Only the newest 13 can stay: the rest of the file need not be read.
  change.newestLines = wallLines;
  change.change = [&](std::vector<std::string>& lines) {
    lines.insert(lines.end(), added.begin(), added.end());
    lines = trimmedWall(std::move(lines));
  };
  change.waiting = limits_.waiting;
  change.giveUpIfLocked = !limits_.waitForLocks;
  change.side.commit = [&](const WallSideContext& wall, std::string& failedName) -> uint16_t {
    failedName = echoSeenName;
    if (const uint16_t err = wallReplaceFile(echoSeenName, seen_.keys())) return err;
    failedName = echoDayName;
    if (const uint16_t err = wallReplaceFile(echoDayName, dayCountLines(day_))) return err;
    const std::string originsPath = dosHostJoin(wall.wallDirectory, wallOriginsName);
    failedName = originsPath;
    std::vector<WallOrigin> origins;
    if (const uint16_t err = readWallOrigins(originsPath, origins)) return err;
    for (const Taken& t : taken) {
      if (t.shown) origins.push_back(WallOrigin{remoteWallLine(t.line), t.line.origin});
    }
    return wallReplaceFile(originsPath, wallOriginLines(wallOriginsKept(wall.newWall, origins)));
  };
  change.replaced = [&](const std::vector<std::string>& newWall) {
    writeWallExportsFor(target_.exports, target_.bbsName, newWall);
  };
  if (!changeWall(change)) return false;
  for (const Taken& t : taken) ++(t.shown ? result_.shown : result_.logged);
  return true;
}

uint32_t fnv1a(std::string_view a, std::string_view b) {
  uint32_t h = 2166136261u;
  for (std::string_view part : {a, std::string_view("\0", 1), b}) {
    for (char c : part) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  }
  return h;
}

// Takes the packets one flow file names; false when the import stopped.
bool takeFlowFile(Importer& importer, const std::string& flowFile) {
  std::vector<BsoFlowLine> lines;
  std::string why;
  if (bsoReadFlowFile(flowFile, lines, why) != dosOk) {
    report("flow file " + flowFile + " cannot be read: " + why);
    return true;
  }
  std::vector<BsoFlowLine> handled;
  bool stopped = false;
  for (const BsoFlowLine& line : lines) {
    if (line.prefix == BsoPrefix::handled || line.prefix == BsoPrefix::comment || line.prefix == BsoPrefix::blank) {
      continue;
    }
    // Bundles and file attaches are not the door's to take or remove.
    if (!bsoIsPacketName(line.path)) continue;
    std::string path;
    const uint16_t resolved = bsoResolveFlowPath(flowFile, line.path, path, why);
    if (resolved == dosFileNotFound || (resolved == dosOk && dosEntryKind(path) == DosEntryKind::missing)) {
      // Taken before, and the door was stopped before the line went.
      handled.push_back(line);
      continue;
    }
    if (resolved != dosOk) {
      report("flow file " + flowFile + " names " + line.path + ", which is not taken: " + why);
      continue;
    }
    const PacketOutcome outcome = importer.packet(path);
    if (outcome == PacketOutcome::done) {
      if (bsoFinishFlowFile(line, path, why) != dosOk) report("packet " + path + " is taken but stays: " + why);
      handled.push_back(line);
    } else if (outcome == PacketOutcome::setAside) {
      handled.push_back(line);
    } else if (outcome == PacketOutcome::stopped) {
      stopped = true;
      break;
    }
  }
  if (!handled.empty() && bsoRemoveFlowLines(flowFile, handled, why) != dosOk) {
    report("flow file " + flowFile + " keeps lines already taken: " + why);
  }
  return !stopped;
}
}  // namespace

std::string echoSeenKey(const std::optional<std::string>& msgid, std::string_view fromName, std::string_view text) {
  if (msgid && !msgid->empty()) return *msgid;
  return "-nomsgid " + serialText(fnv1a(fromName, text));
}

EchoImportResult echoImport(const EchoSettings& settings, const EchoImportLimits& limits, const EchoWallTarget& target) {
  EchoImportResult result;
  if (!settings.on) return result;
  const std::string pointDir = bsoPointDirectory(settings.outbound, settings.address);
  BsoWaiting waiting;
  std::string why;
  // The one look a visit pays when nothing waits.
  if (bsoListWaiting(pointDir, settings.address, waiting, why) != dosOk) {
    result.problem = why;
    result.complete = false;
    return result;
  }
  if (waiting.empty()) return result;
  BusyFlag flag;
  switch (bsoTakeBusy(flag, pointDir, settings.address, why)) {
    case BusyFlag::Take::taken: break;
    case BusyFlag::Take::busy:
      result.busy = true;
      result.complete = false;
      return result;
    case BusyFlag::Take::failed:
      result.problem = why;
      result.complete = false;
      return result;
  }
  Importer importer(settings, limits, target, result);
  bool going = importer.load();
  for (std::size_t i = 0; going && i < waiting.flowFiles.size(); ++i) going = takeFlowFile(importer, waiting.flowFiles[i]);
  for (std::size_t i = 0; going && i < waiting.packets.size(); ++i) {
    const std::string& path = waiting.packets[i];
    const PacketOutcome outcome = importer.packet(path);
    if (outcome == PacketOutcome::done && dosDeleteHost(path) != dosOk) report("packet " + path + " is taken but stays");
    going = outcome != PacketOutcome::stopped;
  }
  result.complete = going && result.problem.empty();
  flag.release();
  return result;
}

void echoResetImportReports() { charsetsReported.clear(); }
