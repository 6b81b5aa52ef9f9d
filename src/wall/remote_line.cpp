/*
 * Turns what another system sent into a wall line and a log entry, built by the same wallLineFor
 * and wallLogEntryFor as a local save. remoteNameFrom, remoteTextSafe and remoteColorChar prepare
 * the parts of a RemoteLine. remoteWallLine and remoteLogEntry only cut lengths, so the text must
 * have passed through remoteTextSafe before.
 */
#include "wall/remote_line.h"

#include "config/drop_file.h"
#include "wall/color_writer.h"
#include "wall/wall_file.h"

namespace {
constexpr std::size_t nameMost = 30;
constexpr std::size_t wallTextMost = 64;
constexpr std::size_t logTextMost = 255;
constexpr char esc = 27;
constexpr char shownInstead = '.';

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The length of the escape sequence at text[0] (an ESC): ESC [ with its
// parameters and final byte, ESC with intermediates and a final byte, or
// ESC alone at the end.
std::size_t escapeLength(std::string_view text) {
  std::size_t i = 1;
  if (i < text.size() && text[i] == '[') {
    ++i;
    while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x3F) ++i;
    // A byte that cannot end the sequence is not counted and is judged next by remoteTextSafe: ESC
    // [ 3 1 m gives 5, ESC [ 3 1 and a line feed gives 4.
    return i < text.size() && text[i] >= 0x40 && text[i] <= 0x7E ? i + 1 : i;
  }
  while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x2F) ++i;
  return i < text.size() && text[i] >= 0x30 && text[i] <= 0x7E ? i + 1 : i;
}
}  // namespace

RemoteName remoteNameFrom(std::string_view fromName) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < fromName.size()) {
    while (i < fromName.size() && isBlank(fromName[i])) ++i;
    const std::size_t start = i;
    while (i < fromName.size() && !isBlank(fromName[i])) ++i;
    if (i > start) words.push_back(fromName.substr(start, i - start));
  }
  RemoteName name;
  if (!words.empty()) name.first = upperString(remoteTextSafe(words.front(), nameMost));
  // Middle words are dropped: "Anna Maria Berg" gives ANNA and BERG.
  if (words.size() > 1) name.last = upperString(remoteTextSafe(words.back(), nameMost));
  return name;
}

std::string remoteTextSafe(std::string_view text, std::size_t most) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && out.size() < most;) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == esc) {
      out += shownInstead;
      i += escapeLength(text.substr(i));
      continue;
    }
    // c is unsigned, so CP437 bytes from 128 up stay; as negative chars they would all become
    // dots.
    out += c < 32 || c == 127 ? shownInstead : static_cast<char>(c);
    ++i;
  }
  return out;
}

char remoteColorChar(const std::optional<std::string>& value) {
  if (!value || value->size() != 1) return '\0';
  const char c = (*value)[0];
  // Number 0 is refused too, as drawColorChar draws only 1 to 15.
  return colorCodeNumber(c) >= 1 ? c : '\0';
}

std::string remoteWallLine(const RemoteLine& line) {
  return wallLineFor(line.name.first, line.name.last, line.colorChar,
                     std::string_view(line.text).substr(0, wallTextMost));
}

std::vector<std::string> remoteLogEntry(const RemoteLine& line) {
  std::vector<std::string> entry =
      wallLogEntryFor(line.name.first, line.name.last, std::string_view(line.text).substr(0, logTextMost));
  // The name field is at least 26 characters, so after "ANNA BERG" the origin starts at the 27th.
  entry[0] = (entry[0] + line.origin).substr(0, logTextMost);
  return entry;
}
