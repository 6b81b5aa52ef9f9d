#pragma once
// One echomail message in a packet of its own, from a point to its uplink:
// what a sender needs in one call, the header, the packed message and the
// composed text put together (ftn_packet.h, ftn_body.h).
//
// The packet goes from `from` (the point) to `to` (its uplink) with the
// packet password; the packed message carries the nodes and nets of the
// same two (a packed message has no zones or points: the MSGID and Origin
// line carry the point's full address). Attribute and cost are 0; the date
// of the header and of the message are `when` in local time.
#include <cstdint>
#include <string>

#include "echo/ftn_address.h"
#include "echo/ftn_body.h"
#include "echo/ftn_packet.h"
#include "platform/host/calendar.h"

// The product code in packets this program writes: 0xFE, the code FTN
// software without an assigned one uses.
constexpr uint16_t ftnOwnProductCode = 0x00fe;

struct FtnOutgoingEchomail {
  FtnAddress from;          // the sender (body.origin is set from it)
  FtnAddress to;            // the uplink
  std::string password;     // the packet password, at most 8 bytes
  CalendarTime when;        // local date and time (body.utcOffsetMinutes from it)
  std::string fromName;     // at most 35 characters
  std::string toName = "All";
  std::string subject;      // at most 71
  FtnEchoBody body;         // area, serial, pid, kludges, lines, origin text
  uint16_t productCode = ftnOwnProductCode;
  uint8_t revisionMajor = 1;
  uint8_t revisionMinor = 0;
};

FtnDate ftnDateFromCalendar(const CalendarTime& when);
// The whole packet's bytes.
std::string ftnEchomailPacket(const FtnOutgoingEchomail& mail);
