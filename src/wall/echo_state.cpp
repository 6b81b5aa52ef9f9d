/*
 * Turns the shared wall's state records into lines of text and back, and applies their rules in
 * memory: the choice of the next serial, a bounded set of message keys, and counts that restart
 * with the day. Nothing here opens a file; callers pass lines in and store what comes out.
 * Malformed input gives false, 0 or empty counts, or is skipped.
 */
#include "wall/echo_state.h"

#include "echo/ftn_text.h"
#include "platform/files/dos_file.h"

namespace {
constexpr char fieldSeparator = '\t';
constexpr int queueFields = 6;

// Eighteen digits fit in int64_t, so the loop cannot overflow. The value is written even when the
// range test then fails, so it counts only on true.
bool signedNumber(std::string_view text, int64_t& value, int64_t low, int64_t high) {
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 18) return false;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  value = negative ? -n : n;
  return value >= low && value <= high;
}
}  // namespace

std::string queueLineText(const QueuedLine& line) {
  std::string name = line.fromName;
  // The text is the last field, the name is not: a tab in it would.
  for (char& c : name) c = c == fieldSeparator ? ' ' : c;
  const char sep = fieldSeparator;
  return serialText(line.serial) + sep + line.address + sep + std::to_string(line.savedAt) + sep + line.colorChar +
         sep + name + sep + line.text;
}

bool queueLineFrom(std::string_view text, QueuedLine& line) {
  std::string_view fields[queueFields];
  // Cuts at the first five tabs only, so a tab inside the text stays in it.
  for (int i = 0; i < queueFields - 1; ++i) {
    const std::size_t tab = text.find(fieldSeparator);
    if (tab == std::string_view::npos) return false;
    fields[i] = text.substr(0, tab);
    text.remove_prefix(tab + 1);
  }
  fields[queueFields - 1] = text;
  int64_t savedAt = 0;
  // The serial is parsed straight into the caller's line, so a false result may leave it changed.
  if (!ftnParseHex(fields[0], line.serial) || fields[1].empty() ||
      !signedNumber(fields[2], savedAt, 0, INT64_C(1) << 40) || fields[3].size() != 1) {
    return false;
  }
  line.address = fields[1];
  line.savedAt = savedAt;
  line.colorChar = fields[3][0];
  line.fromName = fields[4];
  line.text = fields[5];
  return true;
}

uint32_t nextEchoSerial(uint32_t last, int64_t unixSeconds) {
  const uint32_t clock = unixSeconds <= 0 ? 0 : static_cast<uint32_t>(unixSeconds);
  // At the very top of the range the serial would wrap to a number used
  // long ago: it stays on the clock's side instead.
  const uint32_t next = last == UINT32_MAX ? last : last + 1;
  // With the clock at 900, a last serial of 500 gives 900 and one of 900 gives 901, so two lines
  // in the same second differ.
  return next > clock ? next : clock;
}

std::string serialText(uint32_t serial) {
  return ftnHex(serial, 8);
}

uint32_t serialFromText(std::string_view text) {
  uint32_t value = 0;
  return ftnParseHex(text, value) ? value : 0;
}

SeenSet::SeenSet(const std::vector<std::string>& keys) {
  for (const std::string& k : keys) add(k);
}

void SeenSet::add(const std::string& key) {
  // A repeated key keeps its old place and is not made newest again.
  if (key.empty() || contains(key)) return;
  keys_.push_back(key);
  set_.insert(key);
  if (keys_.size() > echoSeenMost) {
    set_.erase(keys_.front());
    keys_.pop_front();
  }
}

uint32_t DayCounts::countOne(uint32_t today, const std::string& origin) {
  // A different day, even an earlier one, clears the counts.
  if (today != day) {
    day = today;
    counts.clear();
  }
  for (auto& [who, n] : counts) {
    if (who == origin) return ++n;
  }
  counts.emplace_back(origin, 1);
  return 1;
}

std::vector<std::string> dayCountLines(const DayCounts& c) {
  std::vector<std::string> lines{std::to_string(c.day)};
  for (const auto& [who, n] : c.counts) lines.push_back(who + " " + std::to_string(n));
  return lines;
}

DayCounts dayCountsFromLines(const std::vector<std::string>& lines) {
  DayCounts c;
  int64_t value = 0;
  if (lines.empty() || !signedNumber(lines[0], value, 0, UINT32_MAX)) return c;
  c.day = static_cast<uint32_t>(value);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // Splits at the last blank, so an origin may hold blanks itself: "a b 7" is origin "a b" with
    // count 7.
    const std::size_t blank = lines[i].rfind(' ');
    if (blank == std::string::npos || blank == 0) continue;
    if (!signedNumber(std::string_view(lines[i]).substr(blank + 1), value, 0, UINT32_MAX)) continue;
    c.counts.emplace_back(lines[i].substr(0, blank), static_cast<uint32_t>(value));
  }
  return c;
}
