/*
 * Turns the text of the echo keys into settings ready for use, and tests the directories they
 * name. Faults are collected as sentences instead of stopping at the first, so the sysop sees them
 * together. The on flag links the two halves: it is set only when the keys gave no problem, and
 * the directory tests do nothing without it.
 */
#include "wall/echo_settings.h"

#include "echo/ftn_outbound.h"
#include "platform/files/dos_file.h"
#include "platform/files/host_files.h"

namespace {
bool allDigits(std::string_view text) {
  // Five characters at most keep std::stoul from overflowing, and refusing empty text keeps it
  // from throwing. "70000" passes here and is caught by the caller's range test; "000020" is
  // refused for its length.
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}
}  // namespace

EchoSettings echoSettingsFrom(const EchoKeys& keys, std::string_view bbsName, std::vector<std::string>& problems) {
  EchoSettings s;
  if (!keys.on()) return s;
  // The caller's list may already hold problems, so only those added from here on may keep the
  // settings off.
  const std::size_t before = problems.size();
  s.area = keys.area;
  std::string why;
  if (keys.address.empty()) {
    problems.push_back("ECHOADDRESS is missing: the door needs its own point address (zone:net/node.point)");
  } else if (!ftnParseAddress(keys.address, s.address, FtnAddressForm::point, &why)) {
    problems.push_back("ECHOADDRESS " + keys.address + " is not a point address (zone:net/node.point): " + why);
  }
  // The default uplink is the node above the door's own point: 2:240/100.5 gives 2:240/100. This
  // must follow the parsing of the address, and ECHOUPLINK, when given, replaces it.
  s.uplink = s.address.boss();
  if (!keys.uplink.empty() && !ftnParseAddress(keys.uplink, s.uplink, FtnAddressForm::node, &why)) {
    problems.push_back("ECHOUPLINK " + keys.uplink + " is not a node address (zone:net/node): " + why);
  }
  // A long password is not cut to fit; it adds a problem, which leaves the settings off.
  if (keys.password.size() > echoPasswordMost) {
    problems.push_back("ECHOPASSWORD has " + std::to_string(keys.password.size()) +
                       " characters; packet passwords have 8 at most");
  }
  s.password = keys.password;
  if (keys.inbound.empty()) problems.push_back("ECHOINBOUND is missing: the directory the tosser takes packets from");
  if (keys.outbound.empty()) problems.push_back("ECHOOUTBOUND is missing: the outbound the tosser leaves mail in");
  s.inbound = keys.inbound;
  s.outbound = keys.outbound;
  s.origin = keys.origin.empty() ? std::string(bbsName) : keys.origin;
  if (!keys.limit.empty()) {
    // The digit test must come first, since std::stoul throws on text without a number. An empty
    // key skips this block and keeps the default of 20, while "0" is accepted as a limit.
    if (!allDigits(keys.limit) || std::stoul(keys.limit) > UINT16_MAX) {
      problems.push_back("ECHOLIMIT " + keys.limit + " is not a number of lines from 0 to 65535");
    } else {
      s.limit = static_cast<uint16_t>(std::stoul(keys.limit));
    }
  }
  s.on = problems.size() == before;
  return s;
}

std::vector<std::string> echoCheckProblems(const EchoKeys& keys, std::string_view bbsName) {
  std::vector<std::string> problems;
  const EchoSettings s = echoSettingsFrom(keys, bbsName, problems);
  for (std::string& p : echoDirectoryProblems(s)) problems.push_back(std::move(p));
  return problems;
}

std::vector<std::string> echoDirectoryProblems(const EchoSettings& s) {
  std::vector<std::string> problems;
  // With the settings off, the address and paths may be empty or only partly filled in, so testing
  // them would give misleading sentences.
  if (!s.on) return problems;
  if (!dosDirectoryWritable(s.inbound)) {
    problems.push_back("ECHOINBOUND " + s.inbound + ": not a directory the door may create files in");
  }
  if (!dosDirectoryWritable(s.outbound)) {
    problems.push_back("ECHOOUTBOUND " + s.outbound + ": not a directory the door may change");
  }
  // The tosser makes the point's directory when it first has mail for it;
  // once there, the door takes its busy flag and removes its mail in it.
  const std::string pointDir = bsoPointDirectory(s.outbound, s.address);
  if (dosEntryKind(pointDir) != DosEntryKind::missing && !dosDirectoryWritable(pointDir)) {
    problems.push_back(pointDir + ": the point's mail is there, but the door may not change that directory");
  }
  return problems;
}
