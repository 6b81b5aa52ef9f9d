// DOOR32.SYS, the drop file today's BBS software writes for native doors:
// the caller may be handed over on an inherited socket or descriptor.
#include <string>

#include "config/drop_readers.h"
#include "console/local_console.h"
#include "platform/setup/line_config.h"

namespace {
enum CommType { commLocal = 0, commSerial = 1, commTelnet = 2 };

// The line that carries the caller, as a line setting, or empty with the
// reason when the comm type and the handle do not agree.
std::string lineSettingFor(int32_t commType, int32_t handle, std::string& error) {
  const std::string fd = std::to_string(handle);
  if (handle < 0) {
    error = "DOOR32.SYS names no handle for the caller (line 2)";
    return {};
  }
  switch (commType) {
    case commSerial:
      // Doors on Unix are often handed the caller on standard input and
      // output; any other handle must be a serial device.
      if (handle == 0 || handle == 1) return "stdio";
      return "tty:/proc/self/fd/" + fd;
    case commTelnet:
      return "telnet-socket:" + fd;
    default:
      error = "DOOR32.SYS comm type " + std::to_string(commType) + " is not 0, 1 or 2 (line 1)";
      return {};
  }
}

// Emulation codes: 0 ASCII, 1 ANSI, 2 AVATAR (shown as ANSI), 3 RIP.
constexpr uint8_t graphicsByEmulation[] = {graphicsPlain, graphicsAnsi, graphicsAnsi, graphicsRip};
constexpr uint8_t door32Port = 1;
}  // namespace

void readDoor32Sys(uint8_t bbsType, DropFields& f) {
  conStdWriteLn("Opening \"DOOR32.SYS\".");
  const std::string fileName = dropFileName(bbsType, f);
  DropTextFile in(fileName, "Cannot load DOOR32.SYS");
  const int32_t commType = textToNumber(in.line(1));
  const int32_t handle = textToNumber(in.line(2));
  f.baudRate = textToNumber(in.line(3));
  const SplitName name = splitName(upperString(in.line(6)), NameSeparators::space);
  f.userFirstName = name.first;
  f.userLastName = name.last;
  f.securityLevel = static_cast<uint16_t>(textToNumber(in.line(8)));
  f.minutesLeft = static_cast<int16_t>(textToNumber(in.line(9)));
  const int32_t emulation = textToNumber(in.line(10));
  f.graphicsMode = emulation >= 0 && emulation < 4 ? graphicsByEmulation[emulation] : graphicsAnsi;
  f.nodeNumber = static_cast<uint8_t>(textToNumber(in.line(11)));
  in.close();

  if (commType == commLocal) {
    f.localMode = true;
    f.comPort = 0;
    return;
  }
  std::string error;
  const std::string setting = lineSettingFor(commType, handle, error);
  // Standard error also says which file, for a BBS that keeps one per node.
  const std::string where = "the drop file is " + dosAbsoluteHostPath(fileName);
  if (setting.empty()) dropFileError(error, where);
  error = platformUseLine(door32Port, setting);
  if (!error.empty()) dropFileError("DOOR32.SYS handle " + std::to_string(handle) + ": " + error, where);
  f.localMode = false;
  f.comPort = door32Port;
}
