/*
 * Turns packets into bytes and back. The writer lays out a zeroed header, fills words at fixed
 * offsets and appends each message behind it. The reader goes the other way: the file entry point
 * resolves the path and loads bounded bytes, the header is decoded and checked, then one position
 * moves from message to message until a zero type word. Each step checks the bytes that remain
 * before it reads them, and the first failure ends the read with an error, a byte offset and a
 * sentence that callers pass up unchanged.
 */
#include "echo/ftn_packet.h"

#include <cstdio>

#include "echo/ftn_text.h"
#include "platform/files/host_files.h"

namespace {
// Offsets in the 58-byte header (FTS-0001 names, then the 2+ fields).
enum HeaderField : std::size_t {
  hOrigNode = 0,
  hDestNode = 2,
  hYear = 4,
  hMonth = 6,
  hDay = 8,
  hHour = 10,
  hMinute = 12,
  hSecond = 14,
  hBaud = 16,
  hPacketVersion = 18,
  hOrigNet = 20,
  hDestNet = 22,
  hProductCodeLow = 24,
  hRevisionMajor = 25,
  hPassword = 26,
  hQOrigZone = 34,
  hQDestZone = 36,
  hAuxNet = 38,
  hCapabilityCopy = 40,
  hProductCodeHigh = 42,
  hRevisionMinor = 43,
  hCapability = 44,
  hOrigZone = 46,
  hDestZone = 48,
  hOrigPoint = 50,
  hDestPoint = 52,
  hProductData = 54,
};
// The fixed part of a packed message: type and six words.
constexpr std::size_t messageFixedBytes = 14;
constexpr uint16_t netOfAPoint = 0xffff;  // "-1" in a point's FSC-0048 header

// The caller must have checked that at + 1 lies inside b. Each byte goes through uint8_t because a
// signed char would spread its sign into the high bits: bytes 6e 00 give 110, and ff 00 must give
// 255.
uint16_t word(std::string_view b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

void putWord(std::string& b, std::size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xff);
  b[at + 1] = static_cast<char>(v >> 8);
}

void appendWord(std::string& b, uint16_t v) {
  b.push_back(static_cast<char>(v & 0xff));
  b.push_back(static_cast<char>(v >> 8));
}

// 0x0001 becomes 0x0100; swapping twice gives the value back, so the writer and the reader both
// use it for the capability copy.
uint16_t byteSwapped(uint16_t v) { return static_cast<uint16_t>((v << 8) | (v >> 8)); }

// A string field, cut to leave room for its NUL, with NULs inside made ".".
void appendString(std::string& b, std::string_view s, std::size_t most) {
  if (s.size() > most) s = s.substr(0, most);
  for (const char c : s) b.push_back(c == '\0' ? '.' : c);
  b.push_back('\0');
}

// The offset goes both into the result and into the end of the sentence, so callers pass a text
// without a position or a full stop.
FtnPacketResult failure(FtnPacketError error, std::size_t offset, std::string why) {
  FtnPacketResult r;
  r.error = error;
  r.offset = offset;
  r.why = std::move(why) + " (at byte " + std::to_string(offset) + ")";
  return r;
}

bool addressInRange(const FtnAddress& a) {
  return a.zone <= ftnLargestAddressPart && a.net <= ftnLargestAddressPart && a.node <= ftnLargestAddressPart &&
         a.point <= ftnLargestAddressPart;
}

// Reads a NUL-terminated string of at most `most` bytes, its NUL included.
// (The date is the same with a fixed width: see readMessage.)
FtnPacketError readString(std::string_view b, std::size_t& pos, std::size_t most, std::string& out) {
  // pos must not be beyond the end of b, or this subtraction wraps round. On failure neither pos
  // nor out is changed.
  const std::size_t room = b.size() - pos;
  const std::string_view window = b.substr(pos, room < most ? room : most);
  const std::size_t nul = window.find('\0');
  if (nul == std::string_view::npos) {
    // With most = 36 and 10 bytes left without a NUL, the packet was cut; with 36 or more left,
    // the field itself is too long.
    return room < most ? FtnPacketError::truncatedMessage : FtnPacketError::fieldTooLong;
  }
  out.assign(window.substr(0, nul));
  pos += nul + 1;
  return FtnPacketError::none;
}

// Entry 0 is the date, which is read apart from the others; that is why the loop over the three
// strings takes the name at i + 1.
const char* const fieldNames[] = {"date", "To name", "From name", "subject"};

// Expects pos at the type word, which ftnReadPacket has already checked, and leaves pos just past
// the text's NUL, where the next type word starts. On failure m may be partly filled, so the
// caller must drop it.
FtnPacketResult readMessage(std::string_view b, std::size_t& pos, std::size_t number, const FtnPacketLimits& limits,
                            FtnPackedMessage& m) {
  const std::string which = "message " + std::to_string(number);
  const std::size_t start = pos;
  if (b.size() - pos < messageFixedBytes) {
    return failure(FtnPacketError::truncatedMessage, start, "the packet ends inside the header of " + which);
  }
  m.originNode = word(b, pos + 2);
  m.destinationNode = word(b, pos + 4);
  m.originNet = word(b, pos + 6);
  m.destinationNet = word(b, pos + 8);
  m.attribute = word(b, pos + 10);
  m.cost = word(b, pos + 12);
  pos += messageFixedBytes;
  // The date has a fixed width of 20 bytes, its text ending at a NUL inside.
  if (b.size() - pos < ftnDateTimeBytes) {
    return failure(FtnPacketError::truncatedMessage, pos, "the packet ends inside the date of " + which);
  }
  const std::string_view date = b.substr(pos, ftnDateTimeBytes);
  const std::size_t nul = date.find('\0');
  if (nul == std::string_view::npos) {
    return failure(FtnPacketError::fieldTooLong, pos, "the date of " + which + " has no end");
  }
  m.dateTime.assign(date.substr(0, nul));
  // Moves by the full width wherever the NUL was: a 10-character date still takes 20 bytes, and
  // going by its NUL would read the padding as the To name.
  pos += ftnDateTimeBytes;
  std::string* const fields[] = {&m.toName, &m.fromName, &m.subject};
  const std::size_t widths[] = {ftnToNameBytes, ftnFromNameBytes, ftnSubjectBytes};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t at = pos;
    const FtnPacketError e = readString(b, pos, widths[i], *fields[i]);
    if (e == FtnPacketError::truncatedMessage) {
      return failure(e, at, "the packet ends inside the " + std::string(fieldNames[i + 1]) + " of " + which);
    }
    if (e != FtnPacketError::none) {
      return failure(e, at,
                     "the " + std::string(fieldNames[i + 1]) + " of " + which + " is longer than " +
                         std::to_string(widths[i] - 1) + " characters");
    }
  }
  const std::size_t textAt = pos;
  const std::size_t room = b.size() - pos;
  // One byte more than the limit, so that the NUL of a text of exactly maxTextBytes is still
  // found: 65536 characters need a window of 65537. The search never runs past that window,
  // however large the packet.
  const std::size_t window = room < limits.maxTextBytes + 1 ? room : limits.maxTextBytes + 1;
  const std::size_t end = b.substr(pos, window).find('\0');
  if (end == std::string_view::npos) {
    // The window reached the packet's last byte, so the text was cut off; otherwise more bytes
    // follow and it is the limit that was passed.
    if (window == room) {
      return failure(FtnPacketError::truncatedMessage, textAt, "the packet ends inside the text of " + which);
    }
    return failure(FtnPacketError::textTooLong, textAt,
                   "the text of " + which + " is longer than " + std::to_string(limits.maxTextBytes) + " bytes");
  }
  m.text.assign(b.substr(pos, end));
  pos += end + 1;
  return {};
}
}  // namespace

std::string ftnMessageDateText(const FtnDate& d) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // A month outside 1 to 12 would index past the table, so it is printed as "Jan".
  const char* month = d.month >= 1 && d.month <= 12 ? months[d.month - 1] : "Jan";
  char text[32];
  // The remainders keep each number at two digits, so the text is always 19 characters and fits
  // its 20-byte field with the NUL: 5 March 2024, 9:07:30 gives "05 Mar 24  09:07:30".
  std::snprintf(text, sizeof text, "%02u %s %02u  %02u:%02u:%02u", d.day % 100u, month, d.year % 100u,
                d.hour % 100u, d.minute % 100u, d.second % 100u);
  return text;
}

std::string ftnWritePacket(const FtnPacket& packet) {
  const FtnPacketHeader& h = packet.header;
  // Starting from zeros supplies the padding of a short password and leaves the auxiliary net,
  // which is not written below, at 0.
  std::string b(ftnPacketHeaderBytes, '\0');
  putWord(b, hOrigNode, h.origin.node);
  putWord(b, hDestNode, h.destination.node);
  putWord(b, hYear, h.date.year);
  // The header counts months from 0, so March (3) is written as 2; a month of 0 stays 0 instead of
  // wrapping to 65535.
  putWord(b, hMonth, static_cast<uint16_t>(h.date.month >= 1 ? h.date.month - 1 : 0));
  putWord(b, hDay, h.date.day);
  putWord(b, hHour, h.date.hour);
  putWord(b, hMinute, h.date.minute);
  putWord(b, hSecond, h.date.second);
  putWord(b, hBaud, h.baud);
  putWord(b, hPacketVersion, ftnPacketVersion);
  putWord(b, hOrigNet, h.origin.net);
  putWord(b, hDestNet, h.destination.net);
  b[hProductCodeLow] = static_cast<char>(h.productCode & 0xff);
  b[hRevisionMajor] = static_cast<char>(h.revisionMajor);
  // A password of 8 characters fills the field and has no NUL after it; longer ones are cut.
  for (std::size_t i = 0; i < ftnPasswordBytes && i < h.password.size(); ++i) b[hPassword + i] = h.password[i];
  putWord(b, hQOrigZone, h.origin.zone);
  putWord(b, hQDestZone, h.destination.zone);
  putWord(b, hCapabilityCopy, byteSwapped(ftnCapabilityType2Plus));
  b[hProductCodeHigh] = static_cast<char>(h.productCode >> 8);
  b[hRevisionMinor] = static_cast<char>(h.revisionMinor);
  putWord(b, hCapability, ftnCapabilityType2Plus);
  putWord(b, hOrigZone, h.origin.zone);
  putWord(b, hDestZone, h.destination.zone);
  putWord(b, hOrigPoint, h.origin.point);
  putWord(b, hDestPoint, h.destination.point);
  // Low word first, which makes the four bytes one little-endian 32-bit number, as the reader puts
  // it together.
  putWord(b, hProductData, static_cast<uint16_t>(h.productData & 0xffff));
  putWord(b, hProductData + 2, static_cast<uint16_t>(h.productData >> 16));
  for (const FtnPackedMessage& m : packet.messages) {
    appendWord(b, ftnPackedMessageType);
    appendWord(b, m.originNode);
    appendWord(b, m.destinationNode);
    appendWord(b, m.originNet);
    appendWord(b, m.destinationNet);
    appendWord(b, m.attribute);
    appendWord(b, m.cost);
    // The date is a fixed 20-byte field, NUL-padded.
    const std::size_t dateAt = b.size();
    appendString(b, m.dateTime, ftnDateTimeBytes - 1);
    // appendString has added at most 19 characters and a NUL; this pads the field to 20 bytes, so
    // the To name starts where the reader expects it.
    b.resize(dateAt + ftnDateTimeBytes, '\0');
    appendString(b, m.toName, ftnToNameBytes - 1);
    appendString(b, m.fromName, ftnFromNameBytes - 1);
    appendString(b, m.subject, ftnSubjectBytes - 1);
    // Passing the text's own size as the limit means that it is never cut. The reader does have a
    // limit, maxTextBytes.
    appendString(b, m.text, m.text.size());
  }
  // A zero where the next message's type would stand is what ends the reader's loop.
  appendWord(b, 0);
  return b;
}

FtnPacketResult ftnReadPacketHeader(std::string_view b, FtnPacketHeader& h) {
  h = FtnPacketHeader{};
  if (b.size() < ftnPacketHeaderBytes) {
    return failure(FtnPacketError::truncatedHeader, b.size(),
                   "the packet is shorter than its 58-byte header: " + std::to_string(b.size()) + " bytes");
  }
  if (word(b, hPacketVersion) != ftnPacketVersion) {
    return failure(FtnPacketError::badVersion, hPacketVersion,
                   "packet version " + std::to_string(word(b, hPacketVersion)) + ", not 2");
  }
  h.origin.node = word(b, hOrigNode);
  h.destination.node = word(b, hDestNode);
  h.date.year = word(b, hYear);
  // Undoes the writer's shift: 0 in the header is January, here 1.
  h.date.month = static_cast<uint16_t>(word(b, hMonth) + 1);
  h.date.day = word(b, hDay);
  h.date.hour = word(b, hHour);
  h.date.minute = word(b, hMinute);
  h.date.second = word(b, hSecond);
  h.baud = word(b, hBaud);
  h.origin.net = word(b, hOrigNet);
  h.destination.net = word(b, hDestNet);
  h.productCode = static_cast<uint8_t>(b[hProductCodeLow]);
  h.revisionMajor = static_cast<uint8_t>(b[hRevisionMajor]);
  const std::string_view password = b.substr(hPassword, ftnPasswordBytes);
  // Without a NUL find gives npos, and substr then takes all 8 bytes.
  h.password.assign(password.substr(0, password.find('\0')));
  h.origin.zone = word(b, hQOrigZone);
  h.destination.zone = word(b, hQDestZone);

  const uint16_t capability = word(b, hCapability);
  // The copy has to be the swapped word: 0x0001 goes with 0x0100. The bit test is needed as well,
  // because in a plain type 2 header with zeros in both places the two words also agree.
  const bool twoPlus =
      capability == byteSwapped(word(b, hCapabilityCopy)) && (capability & ftnCapabilityType2Plus) != 0;
  if (twoPlus) {
    h.form = FtnPacketForm::type2Plus;
    h.productCode = static_cast<uint16_t>(h.productCode | (static_cast<uint8_t>(b[hProductCodeHigh]) << 8));
    h.revisionMinor = static_cast<uint8_t>(b[hRevisionMinor]);
    // The 2+ zones win; a sender that left them 0 has them in the old place.
    if (word(b, hOrigZone) != 0) h.origin.zone = word(b, hOrigZone);
    if (word(b, hDestZone) != 0) h.destination.zone = word(b, hDestZone);
    h.origin.point = word(b, hOrigPoint);
    h.destination.point = word(b, hDestPoint);
    h.productData = static_cast<uint32_t>(word(b, hProductData)) |
                    (static_cast<uint32_t>(word(b, hProductData + 2)) << 16);
    // The net is replaced only when a point is given too; 0xffff with point 0 stays as it is and
    // goes to the range check below.
    if (h.origin.net == netOfAPoint && h.origin.point != 0) {
      h.form = FtnPacketForm::fsc0048;
      h.origin.net = word(b, hAuxNet);
    }
  } else {
    h.form = FtnPacketForm::type2;
  }
  // Comes after the zones and the auxiliary net have been settled, so the addresses checked are
  // the ones the caller gets, not the -1 that stood in for a net.
  if (!addressInRange(h.origin) || !addressInRange(h.destination)) {
    return failure(FtnPacketError::badAddress, 0,
                   "the packet's addresses are out of range: from " + ftnFormatAddress(h.origin) + " to " +
                       ftnFormatAddress(h.destination));
  }
  return {};
}

FtnPacketResult ftnReadPacket(std::string_view b, FtnPacket& packet, const FtnPacketLimits& limits) {
  packet = FtnPacket{};
  if (b.size() > limits.maxPacketBytes) {
    return failure(FtnPacketError::tooLarge, limits.maxPacketBytes,
                   "the packet has more than " + std::to_string(limits.maxPacketBytes) + " bytes");
  }
  if (FtnPacketResult r = ftnReadPacketHeader(b, packet.header); !r.ok()) return r;
  std::size_t pos = ftnPacketHeaderBytes;
  for (;;) {
    if (b.size() - pos < 2) {
      return failure(FtnPacketError::truncatedMessage, pos, "the packet ends without its closing zero word");
    }
    // The type is looked at without moving pos, since readMessage counts it in its fixed 14 bytes.
    const uint16_t type = word(b, pos);
    if (type == 0) return {};
    if (type != ftnPackedMessageType) {
      return failure(FtnPacketError::badMessageType, pos,
                     "message " + std::to_string(packet.messages.size() + 1) + " has type " +
                         std::to_string(type) + ", not 2");
    }
    // Tested only once another message has begun, so a packet with exactly maxMessages and then
    // the closing word is accepted.
    if (packet.messages.size() >= limits.maxMessages) {
      return failure(FtnPacketError::tooManyMessages, pos,
                     "the packet holds more than " + std::to_string(limits.maxMessages) + " messages");
    }
    // Read into a local and added only when whole, so after an error the packet holds complete
    // messages only.
    FtnPackedMessage m;
    if (FtnPacketResult r = readMessage(b, pos, packet.messages.size() + 1, limits, m); !r.ok()) return r;
    packet.messages.push_back(std::move(m));
  }
}

FtnPacketResult ftnReadPacketFile(const std::string& hostPath, FtnPacket& packet, const FtnPacketLimits& limits) {
  packet = FtnPacket{};
  std::string bytes, resolved, refused;
  bool tooLarge = false;
  uint16_t err = ftnTrustedPath(hostPath, resolved, refused);
  if (!err) err = dosReadFileHost(resolved, limits.maxPacketBytes, bytes, &tooLarge);
  if (err) {
    if (tooLarge) {
      return failure(FtnPacketError::tooLarge, limits.maxPacketBytes,
                     hostPath + " has more than " + std::to_string(limits.maxPacketBytes) + " bytes");
    }
    FtnPacketResult r;
    r.error = FtnPacketError::unreadable;
    // When access was denied and the path check left its own explanation, that text is used, as it
    // can say more than the error number.
    r.why = err == dosAccessDenied && !refused.empty() ? "cannot read " + refused
                                                         : "cannot read " + hostPath + ": " + ftnDosErrorText(err);
    return r;
  }
  return ftnReadPacket(bytes, packet, limits);
}

// The cut comes before the comparison, so "abcdefghij" matches "ABCDEFGH"; shorter passwords must
// also agree in length.
bool ftnPasswordsMatch(std::string_view a, std::string_view b) {
  a = a.substr(0, a.size() < ftnPasswordBytes ? a.size() : ftnPasswordBytes);
  b = b.substr(0, b.size() < ftnPasswordBytes ? b.size() : ftnPasswordBytes);
  return ftnSameCaseless(a, b);
}
