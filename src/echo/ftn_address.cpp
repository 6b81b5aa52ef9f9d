/*
 * Reads and writes addresses of the form zone:net/node.point. The parser walks the text once, with
 * a shared position that readPart and expect move forward only past what they accept, and then
 * applies the rules on zone and point. The variant with a domain checks and cuts off the domain
 * first, then hands the rest to the plain parser.
 */
#include "echo/ftn_address.h"

namespace {
// Reads a decimal part of at most five digits, in range.
bool readPart(std::string_view text, std::size_t& pos, uint16_t& value) {
  const std::size_t start = pos;
  uint32_t v = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    // Refuses a sixth digit, so v stays at or below 99999 and cannot overflow before the range
    // check. Leading zeros count as digits: 000001 is refused.
    if (pos - start >= 5) return false;
    v = v * 10 + static_cast<uint32_t>(text[pos] - '0');
    ++pos;
  }
  if (pos == start || v > ftnLargestAddressPart) return false;
  value = static_cast<uint16_t>(v);
  return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

bool fail(std::string* why, std::string_view text, const char* reason) {
  if (why) *why = "\"" + std::string(text) + "\" is not an FTN address (" + reason + ")";
  return false;
}
}  // namespace

bool ftnAddressValid(const FtnAddress& a) {
  return a.zone >= 1 && a.zone <= ftnLargestAddressPart && a.net <= ftnLargestAddressPart &&
         a.node <= ftnLargestAddressPart && a.point <= ftnLargestAddressPart;
}

bool ftnParseAddress(std::string_view text, FtnAddress& address, FtnAddressForm form, std::string* why) {
  FtnAddress a;
  std::size_t pos = 0;
  if (!readPart(text, pos, a.zone) || !expect(text, pos, ':') || !readPart(text, pos, a.net) ||
      !expect(text, pos, '/') || !readPart(text, pos, a.node)) {
    return fail(why, text, "zone:net/node.point, each a number from 0 to 32767");
  }
  // The point is optional, but a dot must have digits after it: 2:5/6 passes, "2:5/6." does not.
  if (pos < text.size() && (!expect(text, pos, '.') || !readPart(text, pos, a.point))) {
    return fail(why, text, "zone:net/node.point, each a number from 0 to 32767");
  }
  if (pos != text.size()) return fail(why, text, "something follows it");
  if (a.zone == 0) return fail(why, text, "zone 0");
  if (form == FtnAddressForm::node && a.point != 0) return fail(why, text, "a node's address has no point");
  if (form == FtnAddressForm::point && a.point == 0) return fail(why, text, "a point's address needs its point");
  // Assigned only after every check, so a failed parse leaves the caller's address as it was.
  address = a;
  return true;
}

bool ftnParseAddressWithDomain(std::string_view text, FtnAddress& address, std::string* why) {
  const std::size_t at = text.find('@');
  if (at != std::string_view::npos) {
    const std::string_view domain = text.substr(at + 1);
    if (domain.empty() || domain.size() > 30) return fail(why, text, "its domain");
    for (const char c : domain) {
      const bool fine = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
      if (!fine) return fail(why, text, "its domain");
    }
    // The domain is checked but not kept: 2:5/6.7@example gives the same address as 2:5/6.7. A
    // second @ has already failed the character test above.
    text = text.substr(0, at);
  }
  return ftnParseAddress(text, address, FtnAddressForm::any, why);
}

// Leaves out a zero point, so the text also parses as a node's address: 2:5/6, where
// ftnFormatAddress4D writes 2:5/6.0.
std::string ftnFormatAddress(const FtnAddress& a) {
  std::string s = std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point != 0) s += "." + std::to_string(a.point);
  return s;
}

std::string ftnFormatAddress4D(const FtnAddress& a) {
  return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node) + "." +
         std::to_string(a.point);
}
