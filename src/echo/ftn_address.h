#pragma once
// FTN addresses: zone:net/node.point. Every part is a 16-bit field in the
// packets; a point 0 is the node itself.
//
// Text form: "zone:net/node" for a node, "zone:net/node.point" for a point
// (ftnFormatAddress omits ".0", as MSGID and Origin lines customarily do: a
// point's address always carries its point). Parsing accepts both, an
// explicit ".0", and a trailing "@domain" only where asked for (MSGIDs may
// carry one: ftnParseAddressWithDomain).
#include <cstdint>
#include <string>
#include <string_view>

struct FtnAddress {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;

  bool isPoint() const { return point != 0; }
  // The node a point belongs to (the address itself for a node).
  FtnAddress boss() const { return FtnAddress{zone, net, node, 0}; }
  friend bool operator==(const FtnAddress&, const FtnAddress&) = default;
};

// The ranges a valid address keeps to: zone 1 to 32767, net, node and point
// 0 to 32767 (larger values are the packet fields' "-1" and cannot be
// addressed).
constexpr uint16_t ftnLargestAddressPart = 32767;
bool ftnAddressValid(const FtnAddress& address);

enum class FtnAddressForm : uint8_t {
  any,        // node or point
  node,       // no point, or ".0"
  point,      // a point other than 0
};

// Parses the whole text (no blanks around it, decimal parts without signs,
// each in range). False, with why set when given, for anything else.
bool ftnParseAddress(std::string_view text, FtnAddress& address, FtnAddressForm form = FtnAddressForm::any,
                     std::string* why = nullptr);
// The same with an optional "@domain" after it (letters, digits, "-", "_",
// "."; at most 30), which is dropped.
bool ftnParseAddressWithDomain(std::string_view text, FtnAddress& address, std::string* why = nullptr);

// "zone:net/node" or "zone:net/node.point".
std::string ftnFormatAddress(const FtnAddress& address);
// Always four parts, ".0" included for a node.
std::string ftnFormatAddress4D(const FtnAddress& address);
