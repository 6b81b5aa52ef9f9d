#pragma once
// FTS-0001 packets: the 58-byte packet header, packed messages, and the two
// zero bytes that end a packet.
//
// Written in the type 2+ form of FSC-0039: the capability word 0x0001 and
// its byte-swapped copy, the origin's and destination's zones and points in
// their 2+ fields, the origin's real net in the net field (a point is known
// by its point field, not by a net of -1), and the zones also in the
// FTS-0001 fields that older readers take them from.
//
// Read in all three forms a sender may use: plain type 2 (no capability
// word: zones from the FTS-0001 fields, no points), type 2+ as FSC-0039
// writes it and as FSC-0048 writes it (a point's net field is -1 and its
// real net is the auxiliary net). The reader works on bytes in memory and
// checks every length before it uses it: a packet larger than its limits,
// one cut anywhere, or one whose fields make no sense gives a clear error
// and never more than the limits' worth of work.
//
// All numbers are little-endian 16-bit words, as on the PC.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "echo/ftn_address.h"

constexpr std::size_t ftnPacketHeaderBytes = 58;
constexpr uint16_t ftnPacketVersion = 2;
constexpr uint16_t ftnPackedMessageType = 2;
constexpr uint16_t ftnCapabilityType2Plus = 0x0001;
// The length limits of a packed message's fields, their NUL included.
constexpr std::size_t ftnDateTimeBytes = 20;
constexpr std::size_t ftnToNameBytes = 36;
constexpr std::size_t ftnFromNameBytes = 36;
constexpr std::size_t ftnSubjectBytes = 72;
constexpr std::size_t ftnPasswordBytes = 8;

// The date and time of a packet's creation as its header holds them (the
// header's month is 0 to 11; here it is 1 to 12).
struct FtnDate {
  uint16_t year = 1970;  // four digits
  uint16_t month = 1;    // 1 to 12
  uint16_t day = 1;      // 1 to 31
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
};

// A message's date field: "DD Mon YY  HH:MM:SS" (two blanks), 19 characters.
std::string ftnMessageDateText(const FtnDate& date);

// Which header form a packet came in.
enum class FtnPacketForm : uint8_t {
  type2,      // FTS-0001: no valid capability word
  type2Plus,  // FSC-0039: capability word with the 2+ bit, real origin net
  fsc0048,    // capability word with the 2+ bit, a point's origin net -1 and its net in the auxiliary net
};

struct FtnPacketHeader {
  FtnAddress origin;        // for type 2 packets the point is 0
  FtnAddress destination;
  FtnDate date;
  uint16_t baud = 0;
  // Product code: the low byte in the FTS-0001 field, the high byte in the
  // 2+ field; and the product's version, major and minor.
  uint16_t productCode = 0;
  uint8_t revisionMajor = 0;
  uint8_t revisionMinor = 0;
  // At most 8 bytes; written NUL-padded, read up to its first NUL.
  std::string password;
  uint32_t productData = 0;  // the 2+ header's last four bytes
  FtnPacketForm form = FtnPacketForm::type2Plus;  // set by the reader; the writer always writes 2+
};

// A packed message as the packet carries it: the 16-bit node and net
// fields (no zones or points: those travel in kludges), attribute and
// cost, the date text and the NUL-terminated strings.
struct FtnPackedMessage {
  uint16_t originNode = 0;
  uint16_t destinationNode = 0;
  uint16_t originNet = 0;
  uint16_t destinationNet = 0;
  uint16_t attribute = 0;
  uint16_t cost = 0;
  std::string dateTime;  // at most 19 characters
  std::string toName;    // at most 35
  std::string fromName;  // at most 35
  std::string subject;   // at most 71
  std::string text;      // any length; lines end in CR (see ftn_body.h)
};

struct FtnPacket {
  FtnPacketHeader header;
  std::vector<FtnPackedMessage> messages;
};

// The bytes of a packet: header, messages, two NUL bytes. Strings longer
// than their fields are cut to fit; a NUL inside a string or the text would
// end it early on the other side, so it is written as ".".
std::string ftnWritePacket(const FtnPacket& packet);

struct FtnPacketLimits {
  std::size_t maxPacketBytes = std::size_t{4} << 20;  // the whole packet
  std::size_t maxMessages = 2000;
  std::size_t maxTextBytes = 64 * 1024;               // one message's text
};

enum class FtnPacketError : uint8_t {
  none,
  tooLarge,           // more bytes than maxPacketBytes
  truncatedHeader,    // fewer than 58 bytes
  badVersion,         // the packet version word is not 2
  badAddress,         // a header address outside the valid ranges
  truncatedMessage,   // the packet ends inside a message or before its end
  badMessageType,     // a message starts with a type other than 2 (or 0, the end)
  fieldTooLong,       // a date, name or subject without its NUL inside its limit
  textTooLong,        // a text longer than maxTextBytes
  tooManyMessages,    // more than maxMessages
  unreadable,         // the file could not be read (ftnReadPacketFile)
};

struct FtnPacketResult {
  FtnPacketError error = FtnPacketError::none;
  std::size_t offset = 0;  // where in the packet the fault was found
  // A sentence for the sysop, e.g. "the packet ends inside message 3 (at
  // byte 1234)"; empty when there is no error.
  std::string why;
  bool ok() const { return error == FtnPacketError::none; }
};

// Reads a whole packet. On an error, packet holds what was read before it
// (the header when that was whole); bytes after the closing NUL word are
// ignored (some senders pad).
FtnPacketResult ftnReadPacket(std::string_view bytes, FtnPacket& packet, const FtnPacketLimits& limits = {});
// Reads only the 58-byte header (for checking address and password before
// reading the rest).
FtnPacketResult ftnReadPacketHeader(std::string_view bytes, FtnPacketHeader& header);

// Reads a packet from a file (a host path whose links are followed only by
// the platform's trust rule; never a FIFO or device), no more than
// maxPacketBytes.
FtnPacketResult ftnReadPacketFile(const std::string& hostPath, FtnPacket& packet, const FtnPacketLimits& limits = {});

// Packet passwords are compared without regard to case (ASCII letters),
// as tossers do; both sides are cut to 8 bytes first.
bool ftnPasswordsMatch(std::string_view a, std::string_view b);
