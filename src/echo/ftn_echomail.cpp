/*
 * Fills a packet header, one packed message and its composed text from a single set of fields and
 * returns the packet's bytes.
 */
#include "echo/ftn_echomail.h"

FtnDate ftnDateFromCalendar(const CalendarTime& when) {
  return FtnDate{when.year, when.month, when.day, when.hour, when.minute, when.second};
}

std::string ftnEchomailPacket(const FtnOutgoingEchomail& mail) {
  FtnPacket packet;
  FtnPacketHeader& h = packet.header;
  h.origin = mail.from;
  h.destination = mail.to;
  h.date = ftnDateFromCalendar(mail.when);
  h.password = mail.password;
  h.productCode = mail.productCode;
  h.revisionMajor = mail.revisionMajor;
  h.revisionMinor = mail.revisionMinor;
  FtnPackedMessage m;
  m.originNode = mail.from.node;
  m.originNet = mail.from.net;
  m.destinationNode = mail.to.node;
  m.destinationNet = mail.to.net;
  // Made from the header's date, which must be set by now, so that both dates agree.
  m.dateTime = ftnMessageDateText(h.date);
  m.toName = mail.toName;
  m.fromName = mail.fromName;
  m.subject = mail.subject;
  // A copy, because origin and offset are overwritten: whatever the caller left in those two has
  // no effect.
  FtnEchoBody body = mail.body;
  body.origin = mail.from;
  body.utcOffsetMinutes = mail.when.utcOffsetMinutes;
  m.text = ftnComposeEchoBody(body);
  packet.messages.push_back(std::move(m));
  return ftnWritePacket(packet);
}
