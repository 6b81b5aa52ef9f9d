// A line from another system made one of the wall's: a From name and a text
// line as a message brings them, decoded by a charset (the first byte picks
// it; a 0 byte after it splits the name from the text). Whatever comes in,
// what the wall and the log get holds no byte that acts on a terminal (the
// name field's own zero byte for an empty last name aside) and keeps to the
// wall's lengths.
#include "echo/ftn_charset.h"
#include "fuzz_support.h"
#include "wall/remote_line.h"

namespace {
constexpr FtnCharset charsets[] = {FtnCharset::cp437, FtnCharset::utf8, FtnCharset::latin1, FtnCharset::ascii,
                                   FtnCharset::none};

bool safe(std::string_view text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const FtnCharset charset = charsets[data[0] % std::size(charsets)];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = rest.find('\0');
  const std::string_view from = rest.substr(0, split);
  const std::string_view text = split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);

  RemoteLine line;
  line.name = remoteNameFrom(ftnDecodeToCp437(from, charset));
  line.text = remoteTextSafe(ftnDecodeToCp437(text, charset), 255);
  line.colorChar = '4';
  line.origin = "21:2/300.1 fuzz";
  FUZZ_CHECK(safe(line.name.first) && safe(line.name.last) && safe(line.text));
  FUZZ_CHECK(line.name.first.size() <= 30 && line.name.last.size() <= 30 && line.text.size() <= 255);
  // The wall's form: "`%", the name field padded to 15, "`4", at most 64.
  const std::string wall = remoteWallLine(line);
  FUZZ_CHECK(wall.size() <= 2 + std::max<std::size_t>(15, line.name.first.size() + 5) + 2 + 64);
  const std::vector<std::string> entry = remoteLogEntry(line);
  FUZZ_CHECK(entry.size() == 3 && entry[0].size() <= 255 && safe(entry[0]) && safe(entry[1]) && entry[2].empty());
  return 0;
}
