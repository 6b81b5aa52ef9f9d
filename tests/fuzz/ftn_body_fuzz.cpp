// The message-text parser and the charset decoder, on a message's text.
// The first byte picks the charset the text is decoded from.
#include "echo/ftn_body.h"
#include "echo/ftn_charset.h"
#include "fuzz_support.h"

namespace {
constexpr FtnCharset charsets[] = {FtnCharset::cp437, FtnCharset::utf8, FtnCharset::latin1, FtnCharset::ascii,
                                   FtnCharset::unknown};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const FtnCharset charset = charsets[data[0] % std::size(charsets)];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const FtnParsedBody body = ftnParseBody(text);
  for (const FtnBodyLine& line : body.lines) {
    FUZZ_CHECK(line.text.find('\r') == std::string::npos && line.text.find('\n') == std::string::npos);
    FUZZ_CHECK(line.text.find('\0') == std::string::npos);
  }
  bool found = false;
  const std::string first = ftnFirstTextLine(body, found);
  FUZZ_CHECK(found == !first.empty());
  if (body.hasChrs) ftnCharsetFromChrs(body.chrs);
  const std::string decoded = ftnDecodeToCp437(first, charset);
  // One byte at most for each byte taken: a text never grows.
  FUZZ_CHECK(decoded.size() <= first.size());
  return 0;
}
