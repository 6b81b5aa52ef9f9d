#pragma once
// A line from another system's wall, made into one of ours: the same form
// as a line a caller saves here, so that callers see nothing new. The text
// comes from outside, so nothing in it may act on a caller's terminal.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The parts of a local caller's name, from a message's From name: upper
// case, the first word as the first name and the last word as the last
// (one word: no last name), each at most 30 characters.
struct RemoteName {
  std::string first;
  std::string last;
};
RemoteName remoteNameFrom(std::string_view fromName);

// A text from outside, in CP437, made safe to show: an escape sequence
// becomes one ".", so does every other control byte (and DEL); colour codes
// (a grave accent and a character) stay, they are the wall's own language.
// Cut to `most` characters.
std::string remoteTextSafe(std::string_view cp437, std::size_t most);

// The colour a WALLCOLOR kludge names: its value when that is one colour
// code character; '\0' when it is missing or names none.
char remoteColorChar(const std::optional<std::string>& kludgeValue);

// What a line from elsewhere adds: its wall line and its log entry (the
// name's padding followed by the origin, then the whole text, then an empty
// line).
struct RemoteLine {
  RemoteName name;
  char colorChar = '%';
  std::string text;    // safe, at most 255 characters; the wall shows 64
  std::string origin;  // "<address> <origin text>"
};
std::string remoteWallLine(const RemoteLine& line);
std::vector<std::string> remoteLogEntry(const RemoteLine& line);
