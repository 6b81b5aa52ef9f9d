#pragma once
// Drop-file dispatch: the caller's identity, time, port and terminal, from
// the drop file that the BBS wrote (or from the local log-on).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/bounded_text.h"

// The caller's terminal as the drop file tells it (the session's
// graphicsMode). Most drop files give plain text, ANSI colour or RIP; the
// other two come from a few, and the screen files have a variant for each.
constexpr uint8_t graphicsPlain = 1;      // plain text
constexpr uint8_t graphicsAscii = 2;      // graphics characters without colour (".ASC" screens)
constexpr uint8_t graphicsAnsi = 3;       // ANSI colour
constexpr uint8_t graphicsAnsiMusic = 4;  // ANSI colour and music (".MUS" screens)
constexpr uint8_t graphicsRip = 5;        // RIP graphics

struct DropFields {
  Text<30>& userFirstName;
  Text<30>& userLastName;
  uint16_t& securityLevel;
  int16_t& minutesLeft;
  uint8_t& comPort;
  int32_t& baudRate;
  uint8_t& nodeNumber;
  bool& localMode;
  uint8_t& graphicsMode;
  uint8_t& color1Flag;
  uint8_t& userColorFlag;
  Text<70>& bbsName;
  Text<30>& sysopFirstName;
  Text<30>& sysopLastName;
  const uint16_t& maxTime;
  const Text<255>& dropFilePath;
  int32_t& lockedBaud;
};

void readDropFile(uint8_t bbsType, DropFields& fields);
// The drop file a BBS type's reader opens, its DOS name with the /P path in
// front; empty for a type without one (LOCAL asks at the keyboard).
std::string dropFileName(uint8_t bbsType, uint8_t nodeNumber, std::string_view dropFilePath);
std::string dropFileName(uint8_t bbsType, const DropFields& fields);

std::string upperString(std::string_view text);
// The end for a drop file the door cannot use: the local screen shows the
// message, standard error and the error log the message and detail (where
// the file was looked for, what is wrong in it); exit code
// exitConfigurationError.
[[noreturn]] void dropFileError(std::string_view message, std::string_view detail = {});
int32_t textToNumber(std::string_view text);

// Which bytes separate the parts of a full name: drop files with fixed-width
// fields pad with spaces or with byte 0.
enum class NameSeparators { space, spaceAndNul };

struct SplitName {
  std::string first;
  std::string last;
};

// First name: everything before the first separator. Last name: every
// non-separator character after it, run together.
SplitName splitName(std::string_view fullName, NameSeparators separators);

// Decimal digits without sign, padding or leading zeros.
std::string numberToText(uint16_t number);
