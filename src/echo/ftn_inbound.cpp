#include "echo/ftn_inbound.h"

#include <atomic>
#include <cstdio>

#include "platform/files/dos_file.h"
#include "platform/files/host_files.h"

namespace {
std::string hex8(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

std::string dosErrorText(uint16_t err) {
  switch (err) {
    case dosFileNotFound: return "file not found";
    case dosPathNotFound: return "no such directory";
    case dosAccessDenied: return "access denied";
    case dosWriteFault: return "the disk is full or failed";
    case dosFileExists: return "the name is taken";
    default: return "DOS error " + std::to_string(err);
  }
}

bool caselessEnds(std::string_view name, std::string_view end) {
  if (name.size() < end.size()) return false;
  const std::string_view tail = name.substr(name.size() - end.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (end[i] != '?' && c != end[i]) return false;
  }
  return true;
}

// Each placing in this process takes the next temporary name.
std::atomic<uint32_t> temporaryNumber{0};
}  // namespace

bool ftnIsMailName(std::string_view name) {
  // Bundles are named by weekday: .mo0 ... .su9, and tossers take any
  // character in the last place.
  static constexpr std::string_view mailEnds[] = {".pkt", ".mo?", ".tu?", ".we?", ".th?", ".fr?", ".sa?", ".su?"};
  for (const std::string_view end : mailEnds) {
    if (caselessEnds(name, end)) return true;
  }
  return false;
}

FtnPlaceResult ftnPlacePacket(const std::string& inbound, std::string_view packetBytes, uint32_t nameSeed) {
  FtnPlaceResult result;
  const std::string where = inbound.empty() ? "." : inbound;
  std::string temporary;
  uint16_t err = dosFileExists;
  for (int tries = 0; tries < ftnPlaceAttempts && err == dosFileExists; ++tries) {
    char name[40];
    std::snprintf(name, sizeof name, ".%x-%u.tmp", platformProcessId(), temporaryNumber.fetch_add(1));
    temporary = dosHostJoin(inbound, name);
    err = dosWriteNewFileHost(temporary, packetBytes);
  }
  if (err) {
    result.error = err;
    result.why = "cannot write a packet in " + where + ": " + dosErrorText(err);
    return result;
  }
  err = dosFileExists;
  std::string name;
  for (int tries = 0; tries < ftnPlaceAttempts && err == dosFileExists; ++tries) {
    name = hex8(nameSeed + static_cast<uint32_t>(tries)) + ".pkt";
    err = dosLinkHost(temporary, dosHostJoin(inbound, name));
  }
  dosDeleteHost(temporary);
  dosSyncDirectoryHost(inbound);
  if (err) {
    result.error = err;
    result.why = err == dosFileExists ? "no free packet name in " + where + " after " +
                                            std::to_string(ftnPlaceAttempts) + " tries"
                                      : "cannot name a packet in " + where + ": " + dosErrorText(err);
    return result;
  }
  result.packetName = name;
  result.packetPath = dosHostJoin(inbound, name);
  return result;
}
