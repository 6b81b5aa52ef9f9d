#include "wall/color_writer.h"

#include <string>

#include "door/color.h"
#include "door/output.h"

namespace {
// Colour numbers 1 to 15 by code character; 0 (black) has no code.
constexpr std::string_view codeChars = "1234567890!@#$%";

enum class LineEnd { none, crlf };

void writeWith(std::string_view text, LineEnd end) {
  const std::vector<CodedPiece> pieces = splitColorCodes(text);
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    if (!pieces[i].text.empty()) doorWrite(pieces[i].text);
    doorSetFore(static_cast<uint8_t>(pieces[i].colorAfter));
  }
  if (end == LineEnd::crlf) {
    doorWriteLn(pieces.back().text);
  } else {
    doorWrite(pieces.back().text);
  }
}
}  // namespace

std::vector<CodedPiece> splitColorCodes(std::string_view text) {
  std::vector<CodedPiece> pieces;
  std::string_view rest = text;
  std::string pending;
  for (;;) {
    const std::size_t grave = rest.find('`');
    if (grave == std::string_view::npos) {
      pending.append(rest);
      break;
    }
    if (grave + 1 >= rest.size() || colorCodeNumber(rest[grave + 1]) < 0) {
      // A grave accent that names no colour (or ends the text) is written as
      // it stands, with the character after it: texts typed by callers may
      // hold one, and nothing of what they typed should vanish.
      const std::size_t take = std::min(rest.size(), grave + 2);
      pending.append(rest.substr(0, take));
      rest.remove_prefix(take);
      continue;
    }
    pending.append(rest.substr(0, grave));
    pieces.push_back(CodedPiece{pending, colorCodeNumber(rest[grave + 1])});
    pending.clear();
    rest.remove_prefix(grave + 2);
  }
  pieces.push_back(CodedPiece{pending, -1});
  return pieces;
}

int colorCodeNumber(char code) {
  const std::size_t i = codeChars.find(code);
  return i == std::string_view::npos ? -1 : static_cast<int>(i) + 1;
}

char colorCodeChar(int number) { return number >= 1 && number <= 15 ? codeChars[number - 1] : '7'; }

void writeCoded(std::string_view text) { writeWith(text, LineEnd::none); }
void writeCodedLine(std::string_view text) { writeWith(text, LineEnd::crlf); }
