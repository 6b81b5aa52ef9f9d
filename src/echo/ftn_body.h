#pragma once
// The text of an echomail message: lines ending in CR, the area's tag on
// the first line, kludge lines that start with ^A (byte 1), the text, a
// tear line and the Origin line; a tosser adds SEEN-BY and ^APATH lines.
//
// A composed body reads:
//   AREA:<tag>
//   ^AMSGID: <address> <8 hex digits>
//   ^ACHRS: CP437 2
//   ^ATZUTC: <offset>                     "0100", "-0500", "0000"
//   ^APID: <pid>
//   ^A<each extra kludge, in order>        e.g. "WALLCOLOR: 4"
//   <each text line>
//   ---
//    * Origin: <text> (<address>)          79 characters at most
// every line ended by CR, nothing after the Origin line's CR. Texts are
// CP437 bytes; the composer does not judge them, except that a CR or NUL
// inside a line (which would break the line or end the message) is written
// as ".".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "echo/ftn_address.h"

constexpr std::size_t ftnOriginLineMost = 79;

struct FtnEchoBody {
  std::string area;                  // the echo's tag
  FtnAddress origin;                 // the sender: MSGID and Origin line
  uint32_t serial = 0;               // MSGID serial
  int16_t utcOffsetMinutes = 0;      // TZUTC
  std::string pid;                   // PID kludge, e.g. "Name 1.0"
  std::vector<std::string> extraKludges;  // without the ^A
  std::vector<std::string> lines;    // the message's text lines
  std::string originText;            // cut so that the Origin line fits
};

std::string ftnComposeEchoBody(const FtnEchoBody& body);

// The pieces, for whoever needs one alone:
// "MSGID: 21:1/100.1 0000abcd" (lower-case hex, 8 digits; no ^A).
std::string ftnMsgidKludge(const FtnAddress& origin, uint32_t serial);
// "0100", "-0500", "0530", "0000": hours and minutes, a sign only when negative.
std::string ftnTzutcText(int16_t utcOffsetMinutes);
// " * Origin: <text> (<address>)", the text cut (and its trailing blanks
// dropped) so that the line has at most 79 characters.
std::string ftnOriginLine(std::string_view text, const FtnAddress& address);

enum class FtnBodyLineKind : uint8_t {
  area,     // "AREA:tag", only as the first line
  kludge,   // ^A..., text without the ^A
  seenBy,   // "SEEN-BY: ..."
  tear,     // "---" alone or followed by a blank and more
  origin,   // " * Origin: ..."
  text,     // everything else, empty lines included
};

struct FtnBodyLine {
  FtnBodyLineKind kind = FtnBodyLineKind::text;
  std::string text;  // the line without its CR (and without ^A for a kludge)
};

struct FtnParsedBody {
  bool hasArea = false;
  std::string area;                  // tag as written, blanks around it dropped
  std::vector<FtnBodyLine> lines;    // every line in order, the area line included

  bool hasMsgid = false;
  std::string msgidAddressText;      // what stands before the serial
  bool msgidAddressValid = false;    // an FTN address (a "@domain" allowed)
  FtnAddress msgidAddress;
  bool msgidSerialValid = false;     // 1 to 8 hex digits
  uint32_t msgidSerial = 0;

  bool hasChrs = false;
  std::string chrs;                  // the CHRS value, e.g. "CP437 2"

  bool hasOrigin = false;
  std::string originText;            // between " * Origin: " and the last "(address)"
  bool originAddressValid = false;
  FtnAddress originAddress;
};

// Parses a message text. Lines end at CR; a LF is ignored wherever it
// stands (soft line feeds), a NUL ends the text. Never fails: whatever is
// not recognised is a text line. The first MSGID, CHRS and Origin line
// count; later ones stay in lines.
FtnParsedBody ftnParseBody(std::string_view text);

// The value of the first kludge of that name ("NAME: value" or "NAME
// value"; the name compared exactly, as kludge names are upper case), or
// nothing.
std::optional<std::string> ftnKludgeValue(const FtnParsedBody& body, std::string_view name);
// Splits a kludge's text (without its ^A) into its name and its value,
// blanks around the value dropped; false when it has no name.
bool ftnKludgeSplit(std::string_view kludge, std::string_view& name, std::string_view& value);

// The first text line that carries content: not the area line, a kludge,
// a SEEN-BY, a tear or an Origin line, and not empty (a line of blanks
// counts as empty). found is false when there is none.
std::string ftnFirstTextLine(const FtnParsedBody& body, bool& found);
