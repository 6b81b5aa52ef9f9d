/*
 * Builds an echomail text from its fields and takes one apart again into typed lines. Composing
 * sends each line through appendLine, which puts the one CR after it; parsing walks the text once,
 * gives each line a single kind by a fixed order of tests, and fills the MSGID, CHRS and Origin
 * fields on the way. The two lookups at the end work on the parsed lines, not on the raw text.
 * Nothing is kept between calls.
 */
#include "echo/ftn_body.h"

#include <cstdio>

#include "echo/ftn_text.h"

namespace {
constexpr char kludgeMark = '\x01';
constexpr std::string_view originPrefix = " * Origin: ";
constexpr std::string_view areaPrefix = "AREA:";
constexpr std::string_view seenByPrefix = "SEEN-BY:";

// A text for one line: a CR or NUL would break the message.
void appendLine(std::string& out, std::string_view line) {
  for (const char c : line) out.push_back(c == '\r' || c == '\0' ? '.' : c);
  out.push_back('\r');
}

// The blank after the dashes is required: "--- Name" is a tear line, while "----" and "---x" stay
// text.
bool isTear(std::string_view line) { return line == "---" || line.substr(0, 4) == "--- "; }

// The last blank parts address and serial: "21:1/100.1 0000abcd" gives "21:1/100.1" and
// "0000abcd". Without a blank the whole value is the address and the serial is empty. hasMsgid is
// set even when neither part parses, so a later MSGID does not take its place.
void takeMsgid(FtnParsedBody& body, std::string_view value) {
  body.hasMsgid = true;
  value = ftnTrimmed(value);
  const std::size_t blank = value.find_last_of(' ');
  const std::string_view address = blank == std::string_view::npos ? value : ftnTrimmed(value.substr(0, blank));
  const std::string_view serial = blank == std::string_view::npos ? std::string_view{} : value.substr(blank + 1);
  body.msgidAddressText.assign(address);
  body.msgidAddressValid = ftnParseAddressWithDomain(address, body.msgidAddress);
  body.msgidSerialValid = ftnParseHex(serial, body.msgidSerial);
}

// The caller has checked that the line starts with originPrefix. The address is sought from the
// end, since the text may hold brackets too: "My (old) box (21:1/100)" gives "My (old) box" and
// 21:1/100.
void takeOrigin(FtnParsedBody& body, std::string_view line) {
  body.hasOrigin = true;
  std::string_view rest = line.substr(originPrefix.size());
  const std::string_view whole = ftnTrimmed(rest);
  const std::size_t open = whole.rfind('(');
  if (!whole.empty() && whole.back() == ')' && open != std::string_view::npos) {
    // The 2 stands for both brackets: "Box (1:2/3)" has 11 characters with "(" at 4, which leaves
    // 5 for "1:2/3".
    const std::string_view address = whole.substr(open + 1, whole.size() - open - 2);
    body.originAddressValid = ftnParseAddressWithDomain(ftnTrimmed(address), body.originAddress);
    body.originText.assign(ftnTrimmed(whole.substr(0, open)));
  } else {
    body.originText.assign(whole);
  }
}
}  // namespace

std::string ftnMsgidKludge(const FtnAddress& origin, uint32_t serial) {
  return "MSGID: " + ftnFormatAddress(origin) + " " + ftnHex(serial, 8);
}

std::string ftnTzutcText(int16_t utcOffsetMinutes) {
  // The negation is done in int, so even -32768 has a positive counterpart.
  const int minutes = utcOffsetMinutes < 0 ? -utcOffsetMinutes : utcOffsetMinutes;
  char text[8];
  // The sign is written apart from the digits, so that -30 keeps it: "-0030". The % 100 holds the
  // hours to two digits, and the longest result, five characters and the NUL, fits the buffer.
  std::snprintf(text, sizeof text, "%s%02d%02d", utcOffsetMinutes < 0 ? "-" : "", (minutes / 60) % 100,
                minutes % 60);
  return text;
}

std::string ftnOriginLine(std::string_view text, const FtnAddress& address) {
  const std::string tail = " (" + ftnFormatAddress(address) + ")";
  const std::size_t fixed = originPrefix.size() + tail.size();
  // For 21:1/100.1 the tail has 13 characters and the prefix 11, which leaves 55 for the text.
  // Only the text is ever cut, never the address.
  const std::size_t room = fixed < ftnOriginLineMost ? ftnOriginLineMost - fixed : 0;
  if (text.size() > room) text = text.substr(0, room);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(originPrefix) + std::string(text) + tail;
}

std::string ftnComposeEchoBody(const FtnEchoBody& body) {
  std::string out;
  // The area line has to come first: ftnParseBody takes an "AREA:" on a later line for text.
  appendLine(out, std::string(areaPrefix) + body.area);
  const std::string mark(1, kludgeMark);
  appendLine(out, mark + ftnMsgidKludge(body.origin, body.serial));
  appendLine(out, mark + "CHRS: CP437 2");
  appendLine(out, mark + "TZUTC: " + ftnTzutcText(body.utcOffsetMinutes));
  appendLine(out, mark + "PID: " + body.pid);
  for (const std::string& kludge : body.extraKludges) appendLine(out, mark + kludge);
  for (const std::string& line : body.lines) appendLine(out, line);
  appendLine(out, "---");
  appendLine(out, ftnOriginLine(body.originText, body.origin));
  return out;
}

// The name ends at the first colon or blank, so "CHRS: CP437 2" gives "CHRS" and "CP437 2". Both
// results are views into the given text and last only as long as it does.
bool ftnKludgeSplit(std::string_view kludge, std::string_view& name, std::string_view& value) {
  const std::size_t end = kludge.find_first_of(": ");
  if (end == 0) return false;
  name = kludge.substr(0, end);
  if (end == std::string_view::npos) {
    value = {};
    return true;
  }
  std::string_view rest = kludge.substr(end);
  if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
  value = ftnTrimmed(rest);
  return true;
}

FtnParsedBody ftnParseBody(std::string_view text) {
  FtnParsedBody body;
  text = text.substr(0, text.find('\0'));
  std::size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    std::size_t end = text.find('\r', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line;
    line.reserve(end - pos);
    // LFs go before the line is classified, so one in front of a kludge mark or a prefix does not
    // hide it.
    for (std::size_t i = pos; i < end; ++i) {
      if (text[i] != '\n') line.push_back(text[i]);
    }
    // This steps over the CR. A final CR therefore adds no empty line, and a last line without a
    // CR still counts.
    pos = end + 1;
    FtnBodyLine parsed;
    const std::string_view view = line;
    if (first && view.substr(0, areaPrefix.size()) == areaPrefix) {
      parsed.kind = FtnBodyLineKind::area;
      body.hasArea = true;
      body.area.assign(ftnTrimmed(view.substr(areaPrefix.size())));
      // The view looks into line, so the move comes after its last use; the Origin branch below
      // keeps the same order.
      parsed.text = std::move(line);
    } else if (!view.empty() && view.front() == kludgeMark) {
      parsed.kind = FtnBodyLineKind::kludge;
      parsed.text.assign(view.substr(1));
      std::string_view name, value;
      // name and value point into parsed.text, which must stay as it is until they have been used.
      if (ftnKludgeSplit(parsed.text, name, value)) {
        if (name == "MSGID" && !body.hasMsgid) takeMsgid(body, value);
        if (name == "CHRS" && !body.hasChrs) {
          body.hasChrs = true;
          body.chrs.assign(value);
        }
      }
    } else if (view.substr(0, seenByPrefix.size()) == seenByPrefix) {
      parsed.kind = FtnBodyLineKind::seenBy;
      parsed.text = std::move(line);
    } else if (isTear(view)) {
      parsed.kind = FtnBodyLineKind::tear;
      parsed.text = std::move(line);
    } else if (view.substr(0, originPrefix.size()) == originPrefix) {
      parsed.kind = FtnBodyLineKind::origin;
      if (!body.hasOrigin) takeOrigin(body, view);
      parsed.text = std::move(line);
    } else {
      parsed.text = std::move(line);
    }
    first = false;
    body.lines.push_back(std::move(parsed));
  }
  return body;
}

std::optional<std::string> ftnKludgeValue(const FtnParsedBody& body, std::string_view name) {
  for (const FtnBodyLine& line : body.lines) {
    if (line.kind != FtnBodyLineKind::kludge) continue;
    std::string_view n, value;
    if (ftnKludgeSplit(line.text, n, value) && n == name) return std::string(value);
  }
  return std::nullopt;
}

// The line comes back as it stands, with its outer blanks; trimming only decides whether it counts
// as empty.
std::string ftnFirstTextLine(const FtnParsedBody& body, bool& found) {
  for (const FtnBodyLine& line : body.lines) {
    if (line.kind == FtnBodyLineKind::text && !ftnTrimmed(line.text).empty()) {
      found = true;
      return line.text;
    }
  }
  found = false;
  return {};
}
