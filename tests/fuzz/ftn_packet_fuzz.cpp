// The packet reader, on a whole packet as a tosser leaves it. Whatever it
// reads must survive the writer: written again and read back, the same
// addresses, password and messages come out. Each message's text goes
// through the body parser too.
#include "echo/ftn_body.h"
#include "echo/ftn_packet.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Small limits, so that the fuzzer reaches them.
  const FtnPacketLimits limits{1 << 16, 16, 4096};
  FtnPacket packet;
  const FtnPacketResult r = ftnReadPacket(bytes, packet, limits);
  FUZZ_CHECK(r.ok() == r.why.empty());
  FUZZ_CHECK(r.offset <= size);
  FUZZ_CHECK(packet.messages.size() <= limits.maxMessages);
  if (!r.ok()) return 0;
  for (const FtnPackedMessage& m : packet.messages) {
    FUZZ_CHECK(m.text.size() <= limits.maxTextBytes);
    const FtnParsedBody body = ftnParseBody(m.text);
    bool found = false;
    ftnFirstTextLine(body, found);
  }
  FtnPacket again;
  const FtnPacketResult back = ftnReadPacket(ftnWritePacket(packet), again);
  FUZZ_CHECK(back.ok());
  FUZZ_CHECK(again.header.origin == packet.header.origin);
  FUZZ_CHECK(again.header.destination == packet.header.destination);
  FUZZ_CHECK(again.header.password == packet.header.password);
  FUZZ_CHECK(again.messages.size() == packet.messages.size());
  for (std::size_t i = 0; i < packet.messages.size(); ++i) {
    const FtnPackedMessage &a = packet.messages[i], &b = again.messages[i];
    FUZZ_CHECK(a.text == b.text && a.fromName == b.fromName && a.toName == b.toName && a.subject == b.subject &&
               a.dateTime == b.dateTime && a.originNet == b.originNet && a.attribute == b.attribute);
  }
  return 0;
}
