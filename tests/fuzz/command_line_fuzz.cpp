// The command line: the input is the arguments, one per line (LF between
// them). Nothing on a command line ends the door.
#include <vector>

#include "config/command_line.h"
#include "door/startup.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzPrepare();
  std::vector<std::string> args;
  std::string_view rest = fuzzBytes(data, size);
  while (!rest.empty() && args.size() < 64) {
    const std::size_t end = rest.find('\n');
    args.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  platformSetArguments(args);

  ControlFields fields = doorControlFields();
  const CommandLineOptions options = parseCommandLine(fields);
  FUZZ_CHECK(options.ctlSuffix.size() <= 2);
  FUZZ_CHECK(door.dropFilePath.empty() || door.dropFilePath.str().back() == '\\');

  // The control-file name the door would open: its own, and any name at all.
  const std::string ctl = applyCtlSuffix("Scrawlmk.ctl", options.ctlSuffix);
  FUZZ_CHECK(options.ctlSuffix.empty() ? ctl == "Scrawlmk.ctl" : ctl.size() <= 14);
  const std::string name = args.empty() ? std::string() : args.front();
  const std::string other = applyCtlSuffix(name, options.ctlSuffix);
  FUZZ_CHECK(options.ctlSuffix.empty() ? other == name : other.size() <= 67 + 8 + 2 + 4);
  return 0;
}
