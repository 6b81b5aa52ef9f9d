/*
 * Keeps both ends of a line in memory: the peer's bytes go in as received input, output gathers in
 * a string until taken, and framing and modem settings are recorded.
 */
#include "platform/lines/line_memory.h"

void MemoryLine::peerSend(std::string_view bytes) {
  if (!carrier_) return;
  received(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string MemoryLine::peerTake() {
  flushOutput();
  std::string all;
  all.swap(sent_);
  return all;
}

void MemoryLine::setFraming(uint16_t divisor, uint8_t lineControl) {
  divisor_ = divisor;
  lineControl_ = lineControl;
  ++framingChanges_;
}

void MemoryLine::setModemControl(bool dtr, bool rts) {
  dtr_ = dtr;
  rts_ = rts;
  Line::setModemControl(dtr, rts);
}

bool MemoryLine::writeFarSide(std::vector<uint8_t>& out) {
  // A hung-up caller is a failed write, as on a socket.
  if (!carrier_) return false;
  // Success with out untouched, as on a full socket: the bytes stay queued.
  if (blocked_) return true;
  sent_.append(out.begin(), out.end());
  out.clear();
  return true;
}
