/*
 * Puts a packet into an inbound directory in two steps: the bytes are written under a temporary
 * name, and that file is then linked to a free ".pkt" name. Both steps try again only while the
 * name is taken; other errors end the attempt. The counter for temporary names is shared by the
 * whole process and atomic, so simultaneous calls draw different numbers.
 */
#include "echo/ftn_inbound.h"

#include <atomic>
#include <cstdio>

#include "echo/ftn_text.h"
#include "platform/files/dos_file.h"
#include "platform/files/host_files.h"

namespace {
// Each placing in this process takes the next temporary name.
std::atomic<uint32_t> temporaryNumber{0};
}  // namespace

bool ftnIsMailName(std::string_view name) {
  // Bundles are named by weekday: .mo0 ... .su9, and tossers take any
  // character in the last place.
  static constexpr std::string_view mailEnds[] = {".pkt", ".mo?", ".tu?", ".we?", ".th?", ".fr?", ".sa?", ".su?"};
  for (const std::string_view end : mailEnds) {
    if (ftnEndsCaseless(name, end)) return true;
  }
  return false;
}

FtnPlaceResult ftnPlacePacket(const std::string& inboundGiven, std::string_view packetBytes, uint32_t nameSeed) {
  FtnPlaceResult result;
  const std::string where = inboundGiven.empty() ? "." : inboundGiven;
  std::string inbound, refused;
  if (const uint16_t err = ftnTrustedPath(where, inbound, refused)) {
    result.error = err;
    result.why = "cannot write a packet in " + where + ": " +
                 (err == dosAccessDenied ? refused : ftnDosErrorText(err));
    return result;
  }
  std::string temporary;
  // Set to "exists" only to enter the loop; success ends it just as any other error does.
  uint16_t err = dosFileExists;
  for (int tries = 0; tries < ftnPlaceAttempts && err == dosFileExists; ++tries) {
    char name[40];
    std::snprintf(name, sizeof name, ".%x-%u.tmp", platformProcessId(), temporaryNumber.fetch_add(1));
    temporary = dosHostJoin(inbound, name);
    err = dosWriteNewFileHost(temporary, packetBytes);
  }
  if (err) {
    result.error = err;
    result.why = "cannot write a packet in " + where + ": " + ftnDosErrorText(err);
    return result;
  }
  err = dosFileExists;
  std::string name;
  for (int tries = 0; tries < ftnPlaceAttempts && err == dosFileExists; ++tries) {
    // The sum wraps in 32 bits: after ffffffff.pkt comes 00000000.pkt.
    name = ftnHex(nameSeed + static_cast<uint32_t>(tries), 8) + ".pkt";
    err = dosLinkHost(temporary, dosHostJoin(inbound, name));
  }
  // Done whether or not the link succeeded: a placed packet lives on under its ".pkt" name, and a
  // failed one leaves no temporary file behind.
  dosDeleteHost(temporary);
  dosSyncDirectoryHost(inbound);
  if (err) {
    result.error = err;
    result.why = err == dosFileExists ? "no free packet name in " + where + " after " +
                                            std::to_string(ftnPlaceAttempts) + " tries"
                                      : "cannot name a packet in " + where + ": " + ftnDosErrorText(err);
    return result;
  }
  result.packetName = name;
  result.packetPath = dosHostJoin(inbound, name);
  return result;
}
