#include "config/command_line.h"

#include "config/drop_file.h"
#include "platform/host/arguments.h"

namespace {
constexpr std::size_t maxArgument = 255;

struct Switch {
  char letter;
  void (*apply)(ControlFields& fields, CommandLineOptions& options, std::string_view value);
};

// The value is the rest of the argument after the letter; switches without
// a value ignore it.
constexpr Switch switches[] = {
    {'B', [](ControlFields& f, CommandLineOptions&, std::string_view v) { f.lockedBaud = textToNumber(v); }},
    {'C', [](ControlFields& f, CommandLineOptions&, std::string_view v) {
       f.comPort = static_cast<uint8_t>(textToNumber(v));
     }},
    // Accepted for the sake of BBSes that pass it; nothing here uses it.
    {'E', [](ControlFields&, CommandLineOptions&, std::string_view) {}},
    {'L', [](ControlFields&, CommandLineOptions& o, std::string_view) { o.localSwitch = true; }},
    {'M', [](ControlFields&, CommandLineOptions& o, std::string_view v) { o.ctlSuffix = v; }},
    {'N', [](ControlFields& f, CommandLineOptions&, std::string_view v) {
       f.nodeNumber = static_cast<uint8_t>(textToNumber(v));
     }},
    {'P', [](ControlFields& f, CommandLineOptions&, std::string_view v) {
       std::string path(v);
       if (path.empty() || path.back() != '\\') path.push_back('\\');
       f.dropFilePath = path;
     }},
    {'R', [](ControlFields& f, CommandLineOptions&, std::string_view) { f.localRipRequest = 4; }},
    {'V', [](ControlFields& f, CommandLineOptions&, std::string_view) { f.localDisplayOff = 1; }},
    {'W', [](ControlFields& f, CommandLineOptions&, std::string_view) { f.dosNetworkMode = 1; }},
};
}  // namespace

CommandLineOptions parseCommandLine(ControlFields& f) {
  CommandLineOptions options;
  f.dropFilePath.clear();
  for (int n = 1; n <= platformArgumentCount(); ++n) {
    const std::string argument = upperString(platformArgument(n).substr(0, maxArgument));
    if (argument.size() < 2 || argument[0] != '/') continue;
    for (const Switch& s : switches) {
      if (s.letter == argument[1]) {
        s.apply(f, options, std::string_view(argument).substr(2));
        break;
      }
    }
  }
  return options;
}

std::string applyCtlSuffix(std::string_view ctlFileName, std::string_view ctlSuffix) {
  // Without a suffix the name stays exactly as given, however long.
  if (ctlSuffix.empty()) return std::string(ctlFileName);

  // The DOS name parts: directory up to the last backslash or colon, a base
  // name of up to 8 characters, an extension of up to 4 with its full stop.
  constexpr std::size_t maxName = 79, maxDirectory = 67, maxBase = 8, maxExtension = 4;
  const std::string_view name = ctlFileName.substr(0, maxName);
  const std::size_t split = name.find_last_of("\\:");
  const std::size_t baseStart = split == std::string_view::npos ? 0 : split + 1;
  const std::string_view directory = name.substr(0, baseStart);
  std::string_view rest = name.substr(baseStart);
  const std::size_t dot = rest.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : rest.substr(dot);
  const std::string_view base = rest.substr(0, dot == std::string_view::npos ? rest.size() : dot);

  return std::string(directory.substr(0, maxDirectory)) + std::string(base.substr(0, maxBase)) +
         std::string(ctlSuffix) + std::string(extension.substr(0, maxExtension));
}
