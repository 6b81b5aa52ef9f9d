#pragma once
// Handing a packet to the tosser: its inbound directory must never see half
// a packet, and a packet that is there must never be replaced.
//
// The bytes go to a temporary name in the inbound that no tosser takes for
// mail (".<process id hex>-<n>.tmp": not ".pkt", no bundle extension), are
// made durable, and the file is then linked to a free "<8 lower-case hex
// digits>.pkt" name. A link never replaces: when the name is taken the next
// one is tried, at most ftnPlaceAttempts times. Then the temporary name is
// removed. A crash before the link leaves at most a ".tmp" file, which no
// tosser takes; a crash after it a whole packet (and perhaps the ".tmp" name
// of the same file). Errors come back as a result, never as the program's
// end.
#include <cstdint>
#include <string>
#include <string_view>

constexpr int ftnPlaceAttempts = 256;

struct FtnPlaceResult {
  uint16_t error = 0;        // DOS error number; 0 when the packet is placed
  std::string why;           // for the sysop, e.g. "cannot write in /var/spool/ftn/inbound: access denied"
  std::string packetName;    // "0123abcd.pkt", when placed
  std::string packetPath;    // the whole host path, when placed
  bool ok() const { return error == 0; }
};

// Places the packet in the directory (a host path; links on the way to it
// are followed only by the platform's trust rule). The first name tried
// is nameSeed as 8 hex digits, then nameSeed + 1 and so on (a clock or a
// serial is a good seed: names then rarely meet).
FtnPlaceResult ftnPlacePacket(const std::string& inboundDirectory, std::string_view packetBytes,
                              uint32_t nameSeed);

// True for names a tosser takes as mail in an inbound: "*.pkt" and the
// bundles named by weekday (".mo?", ".tu?", ".we?", ".th?", ".fr?", ".sa?",
// ".su?", any character last), compared without regard to case. The temporary names above never are.
bool ftnIsMailName(std::string_view name);
