#pragma once
// Shared pieces of the configuration tests: a scratch directory per test,
// the fields that the readers write (held here instead of in the session
// record), fixture files written as BBS software writes them, and a view of
// the local screen that also works inside a death test's child.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/control_file.h"
#include "config/drop_file.h"
#include "platform/text/bounded_text.h"
#include "platform/host/clock.h"
#include "support/test_clock.h"

// The fields of readDropFile, with recognisable values in the ones that a
// reader must leave alone.
struct DropStore {
  Text<30> userFirstName;
  Text<30> userLastName;
  uint16_t securityLevel = 0;
  int16_t minutesLeft = 0;
  uint8_t comPort = 0;
  int32_t baudRate = 0;
  uint8_t nodeNumber = 1;
  bool localMode = false;
  uint8_t graphicsMode = 0;
  uint8_t color1Flag = 0;
  uint8_t userColorFlag = 0;
  Text<70> bbsName = "Preset BBS";
  Text<30> sysopFirstName = "Orlan";
  Text<30> sysopLastName = "Vesker";
  uint16_t maxTime = 999;
  Text<255> dropFilePath;
  int32_t lockedBaud = 7777;

  // Made on demand, so that a store can be copied.
  DropFields fields() {
    return DropFields{
        .userFirstName = userFirstName,
        .userLastName = userLastName,
        .securityLevel = securityLevel,
        .minutesLeft = minutesLeft,
        .comPort = comPort,
        .baudRate = baudRate,
        .nodeNumber = nodeNumber,
        .localMode = localMode,
        .graphicsMode = graphicsMode,
        .color1Flag = color1Flag,
        .userColorFlag = userColorFlag,
        .bbsName = bbsName,
        .sysopFirstName = sysopFirstName,
        .sysopLastName = sysopLastName,
        .maxTime = maxTime,
        .dropFilePath = dropFilePath,
        .lockedBaud = lockedBaud};
  }
  void read(uint8_t bbsType) {
    DropFields f = fields();
    readDropFile(bbsType, f);
  }
};

// The fields of readControlFile, with start-up's values.
struct ControlStore {
  uint8_t bbsType = 0;
  Text<30> sysopFirstName;
  Text<30> sysopLastName;
  Text<70> bbsName;
  Text<255> pauseCode;
  uint8_t statusLineOn = 0;
  uint8_t useFossil = 0;
  bool fossilPreset = false;
  int32_t lockedBaud = 0;
  std::array<uint16_t, 4> portBase{0x3F8, 0x2F8, 0x3E8, 0x2E8};
  std::array<uint8_t, 4> portIrq{4, 3, 4, 3};
  uint8_t statusFore = 7;
  uint8_t statusBack = 1;
  uint16_t maxTime = 0;
  uint8_t colorMonitor = 0;
  uint8_t color1Flag = 0;
  uint8_t comPort = 0;
  uint8_t nodeNumber = 1;
  uint8_t dosNetworkMode = 0;
  uint8_t localDisplayOff = 0;
  Text<255> dropFilePath;
  uint8_t localRipRequest = 0;
  uint8_t callerCharset = 0;
  uint16_t inactivityMinutes = 0;
  std::vector<ExportLine> exports;
  uint8_t keepLetters = 0;
  EchoKeys echo;

  ControlFields fields() {
    return ControlFields{
        .bbsType = bbsType,
        .sysopFirstName = sysopFirstName,
        .sysopLastName = sysopLastName,
        .bbsName = bbsName,
        .pauseCode = pauseCode,
        .statusLineOn = statusLineOn,
        .useFossil = useFossil,
        .fossilPreset = fossilPreset,
        .lockedBaud = lockedBaud,
        .portBase = portBase,
        .portIrq = portIrq,
        .statusFore = statusFore,
        .statusBack = statusBack,
        .maxTime = maxTime,
        .colorMonitor = colorMonitor,
        .color1Flag = color1Flag,
        .comPort = comPort,
        .nodeNumber = nodeNumber,
        .dosNetworkMode = dosNetworkMode,
        .localDisplayOff = localDisplayOff,
        .dropFilePath = dropFilePath,
        .localRipRequest = localRipRequest,
        .callerCharset = callerCharset,
        .inactivityMinutes = inactivityMinutes,
        .exports = exports,
        .keepLetters = keepLetters,
        .echo = echo};
  }
  void read(std::string_view ctlFileName = "Scrawlmk.ctl") {
    ControlFields f = fields();
    readControlFile(ctlFileName, f);
  }
};

// Every test runs in a fresh scratch directory with a test clock, an empty
// screen and key queue, no command-line arguments and a fresh exit chain.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes bytes exactly as given.
  static void writeFile(const std::string& hostName, std::string_view bytes);
  // Writes lines the way BBS software does: CR LF after each, Ctrl-Z at the end.
  static void writeDosLines(const std::string& hostName, const std::vector<std::string>& lines);

  std::filesystem::path scratch;
  TestClock clock;

 private:
  std::filesystem::path previous_;
};

// Drop-file readers: a file of text lines read under a BBS type.
class DropReaderTest : public ConfigTest {
 protected:
  // Writes the lines (CR LF, Ctrl-Z) under hostName and reads them into a
  // copy of preset.
  DropStore readLines(const std::string& hostName, const std::vector<std::string>& lines, uint8_t bbsType,
                      const DropStore& preset = {});
};

// The lines with line n (counting from 1) replaced.
std::vector<std::string> withLine(std::vector<std::string> lines, int n, const std::string& text);

// One changed line of a text drop file and what it gives.
struct LineCase {
  int line;
  std::string text;
  std::function<std::string(const DropStore&)> field;
  std::string expected;
};

// Readable views of the fields for the case tables.
std::string userName(const DropStore& s);  // "FIRST|LAST"
std::string portAndMode(const DropStore& s);  // "2 remote"
std::string speed(const DropStore& s);
std::string graphics(const DropStore& s);
std::string minutes(const DropStore& s);
std::string security(const DropStore& s);
// The fields that no reader but a few may touch.
std::string untouched(const DropStore& s);  // "node|bbs|sysopFirst|sysopLast|lockedBaud"

// The non-blank rows of the local screen, trailing spaces removed.
std::vector<std::string> screenLines();

// Death tests: installs an exit procedure that writes to stderr, as one
// line, "SCREEN[" + the screen lines joined by "|" + "] bells=N ms=M" and
// then whatever the report function returns, so that the parent can match
// what the program showed, how often it beeped and how long it waited.
void reportAtExit(std::function<std::string()> report = {});
// The pattern that reportAtExit's line matches for these screen lines.
std::string screenPattern(const std::vector<std::string>& lines, int bells, int ms);
// Escapes a text for use inside a death-test pattern.
std::string quotePattern(std::string_view text);
// The same, with every "@DIR@" standing for any test's scratch directory
// (a death test's child makes its own).
std::string scratchPattern(std::string_view text);
