// The flow-file reader: its lines are the file byte for byte, and taking
// any of them out leaves exactly the others. The first byte picks which
// lines count as handled (one bit each, over and over).
#include "echo/ftn_outbound.h"
#include "fuzz_support.h"

#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t pick = data[0];
  const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<BsoFlowLine> lines = bsoParseFlowFile(file);
  std::string joined, kept;
  std::vector<BsoFlowLine> handled;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    joined += lines[i].raw;
    FUZZ_CHECK(!lines[i].raw.empty());
    if ((pick >> (i % 8)) & 1) {
      handled.push_back(lines[i]);
    } else {
      kept += lines[i].raw;
    }
  }
  FUZZ_CHECK(joined == file);
  const std::string rest = bsoFlowFileWithout(file, handled);
  // Each handled line takes out one line; only the last can lack its line
  // end, so the rest splits into exactly the others. Lines with the same
  // text are interchangeable; when all differ, the rest is byte for byte
  // the lines kept.
  FUZZ_CHECK(bsoParseFlowFile(rest).size() + handled.size() == lines.size());
  std::set<std::string_view> texts;
  for (const BsoFlowLine& line : lines) {
    std::string_view t = line.raw;
    if (!t.empty() && t.back() == '\n') t.remove_suffix(1);
    if (!t.empty() && t.back() == '\r') t.remove_suffix(1);
    texts.insert(t);
  }
  if (texts.size() == lines.size()) FUZZ_CHECK(rest == kept);
  return 0;
}
