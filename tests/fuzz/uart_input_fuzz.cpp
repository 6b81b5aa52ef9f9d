// What a caller can send through the serial port: the bytes reach the UART
// model from a memory line, the driver's interrupt routine puts them into
// its receive ring, and the door takes them with its key reads.
//
// The first byte of the input chooses how the caller sends, the rest is
// what it sends:
// - even: in pieces of at most 251 bytes, each read by the door before the
//   next is sent (a caller typing). Nothing is lost: the door's text keys
//   are exactly the bytes sent, with NUL, Ctrl-A and Ctrl-N passed over,
//   DEL taken as Backspace and codes that cannot be text turned into ".";
//   an "x" after each piece marks its end.
// - odd: all at once before the door reads anything (a flood). The driver's
//   ring holds 2048 bytes; those arrive whole and in order, and whatever
//   else arrives is in order too.
#include "comm/port_layer.h"
#include "comm/uart_driver.h"
#include "door/input.h"
#include "fuzz_support.h"
#include "support/memory_line.h"
#include "platform/pc/pc_hardware.h"
#include "support/remote_line.h"

namespace {
constexpr size_t pieceSize = 251;
constexpr size_t ringSize = 2048;

// The text key the door makes of a byte the caller sent; 0 when the key
// wait passes over it.
uint8_t textKeyFor(uint8_t b) {
  if (b == 0 || b == 1 || b == 14) return 0;
  if (b == 127) return 8;  // terminals send DEL for their Backspace key
  const bool text = b == 8 || b == 9 || b == 13 || (b >= 32 && b <= 126);
  return text ? b : '.';
}

void typed(MemoryLine& line, std::string_view bytes) {
  for (size_t at = 0; at < bytes.size(); at += pieceSize) {
    const std::string_view piece = bytes.substr(at, pieceSize);
    line.peerSend(piece);
    line.peerSend("x");
    std::string expected;
    for (char c : piece) {
      if (const uint8_t k = textKeyFor(static_cast<uint8_t>(c))) expected.push_back(static_cast<char>(k));
    }
    expected.push_back('x');
    std::string got;
    while (got.size() < expected.size()) {
      uint8_t key = 0;
      doorGetTextKey(key);
      got.push_back(static_cast<char>(key));
    }
    FUZZ_CHECK(got == expected);
    FUZZ_CHECK(!comCharWaiting() && !line.inputReady());
  }
}

void flooded(MemoryLine& line, std::string_view bytes) {
  line.peerSend(bytes);
  const std::string got = takeCallerKeys();
  FUZZ_CHECK(got.size() <= bytes.size());
  const size_t whole = std::min(bytes.size(), ringSize);
  FUZZ_CHECK(got.compare(0, whole, bytes.substr(0, whole)) == 0);
  // The rest is in order: a subsequence of what was sent.
  size_t at = whole;
  for (size_t i = whole; i < got.size(); ++i) {
    at = bytes.find(got[i], at);
    FUZZ_CHECK(at != std::string_view::npos);
    ++at;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzzPrepare();
  MemoryLine line;
  connectCallerOnCom1(line);
  const std::string_view bytes = fuzzBytes(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    typed(line, bytes);
  } else {
    flooded(line, bytes);
  }
  disconnectCallerOnCom1();
  return 0;
}
