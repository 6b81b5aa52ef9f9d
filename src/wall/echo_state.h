#pragma once
// What the shared wall keeps in the door directory, beside the wall's own
// files: the lines waiting to be sent, the last MSGID serial, the MSGIDs
// already taken from other systems, and today's count of lines per origin.
// Each is a small text file, changed only inside a change of the wall
// (under its locks) or, for the queue, under the log's lock.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

constexpr const char* echoQueueName = "scrawlmk.que";
constexpr const char* echoSerialName = "scrawlmk.ser";
constexpr const char* echoSeenName = "scrawlmk.see";
constexpr const char* echoDayName = "scrawlmk.day";
// The MSGIDs remembered: the newest this many.
constexpr std::size_t echoSeenMost = 10000;

// A saved line waiting to go out, everything about its message fixed at
// the save.
struct QueuedLine {
  uint32_t serial = 0;        // of its MSGID
  std::string address;        // the door's address at the save, as text
  int64_t savedAt = 0;        // seconds since 1970 (UTC): its date and zone
  char colorChar = '%';
  std::string fromName;       // the caller's name
  std::string text;           // as typed, at most 64 characters
};

// One line of the queue file: the fields separated by tabs, the text last
// (so that nothing in it can shift a field).
std::string queueLineText(const QueuedLine& line);
// False for a line that is not one.
bool queueLineFrom(std::string_view text, QueuedLine& line);

// The next MSGID serial: one past the last, and never behind the clock, so
// that serials only grow even across a lost serial file.
uint32_t nextEchoSerial(uint32_t last, int64_t unixSeconds);
// The serial file's text and back (0 for none or garbage).
std::string serialText(uint32_t serial);
uint32_t serialFromText(std::string_view text);

// The MSGIDs taken, oldest first, with a set to look them up.
class SeenSet {
 public:
  explicit SeenSet(const std::vector<std::string>& keys = {});
  bool contains(const std::string& key) const { return set_.count(key) != 0; }
  // Adds a key as the newest; beyond echoSeenMost the oldest is forgotten.
  void add(const std::string& key);
  std::vector<std::string> keys() const { return {keys_.begin(), keys_.end()}; }
  std::size_t size() const { return keys_.size(); }

 private:
  std::deque<std::string> keys_;
  std::unordered_set<std::string> set_;
};

// Today's lines per origin address.
struct DayCounts {
  uint32_t day = 0;  // the local calendar day (days since 1970)
  std::vector<std::pair<std::string, uint32_t>> counts;
  // Counts one more line from the origin on day (the counts start again on
  // a new day); the count with it.
  uint32_t countOne(uint32_t today, const std::string& origin);
};
std::vector<std::string> dayCountLines(const DayCounts& counts);
DayCounts dayCountsFromLines(const std::vector<std::string>& lines);
