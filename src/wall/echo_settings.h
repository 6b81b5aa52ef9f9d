#pragma once
// The wall shared with other BBSes through echomail: the control file's
// echo keys checked and made ready for use. The door is a point of the
// sysop's node; the sysop's tosser and mailer do the rest.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/control_file.h"
#include "echo/ftn_address.h"

constexpr uint16_t echoDefaultLimit = 20;
constexpr std::size_t echoPasswordMost = 8;
// Name and PID of what the door writes.
constexpr const char* echoProductName = "Scrawlmark 1.0";

struct EchoSettings {
  bool on = false;          // ECHOAREA given and every key right
  std::string area;         // the tag, upper case
  FtnAddress address;       // the door's own, a point
  FtnAddress uplink;        // the node its packets go to
  std::string password;     // at most 8 characters
  std::string inbound;      // host paths
  std::string outbound;
  std::string origin;       // CP437, the origin line's text
  uint16_t limit = echoDefaultLimit;
};

// The settings from the keys; without ECHOAREA they are off and nothing is
// wrong. Each wrong key adds a sentence to problems and leaves them off.
EchoSettings echoSettingsFrom(const EchoKeys& keys, std::string_view bbsName, std::vector<std::string>& problems);

// What the sysop's --check says about the directories: the inbound must
// take new files, the outbound be there to read and change. One sentence
// per problem.
std::vector<std::string> echoDirectoryProblems(const EchoSettings& settings);
// Everything --check says about the shared wall: the keys' problems, then
// (when they are right) the directories'. Nothing without ECHOAREA.
std::vector<std::string> echoCheckProblems(const EchoKeys& keys, std::string_view bbsName);
