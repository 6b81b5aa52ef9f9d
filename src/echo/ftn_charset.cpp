/*
 * Turns a message text from its sender's charset into CP437 bytes. ftnCharsetFromChrs picks the
 * charset from a CHRS value, and ftnDecodeToCp437 converts by it. UTF-8 and Latin-1 both end in
 * appendCodePoint, which holds the rule for characters without a usable form. Each character or
 * broken sequence gives one byte, so the result is never longer than the input.
 */
#include "echo/ftn_charset.h"

#include "echo/ftn_text.h"
#include "platform/text/cp437.h"

namespace {
struct CharsetName {
  std::string_view name;
  FtnCharset charset;
};
// The CHRS names this reader knows.
constexpr CharsetName charsetNames[] = {
    {"CP437", FtnCharset::cp437},   {"IBMPC", FtnCharset::cp437},  {"UTF-8", FtnCharset::utf8},
    {"LATIN-1", FtnCharset::latin1}, {"ASCII", FtnCharset::ascii},
};

// A code point from a text that names its charset, in CP437. Characters
// whose only CP437 form is a control byte's glyph become "." too: a sender's
// arrow must not arrive as an ESC.
void appendCodePoint(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return;
  }
  const int byte = unicodeToCp437(cp);
  // A result below 0x80 is refused here because plain ASCII has already left above: what remains
  // there is a control glyph or no match.
  out.push_back(byte >= 0x80 ? static_cast<char>(byte) : ftnNoCp437Form);
}

void decodeUtf8(std::string_view text, std::string& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    int more = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length. It catches overlong forms: E0 80 AF decodes
    // to 0x2F, below 0x800, and becomes one ".".
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1, cp = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2, cp = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3, cp = lead & 0x07, least = 0x10000;
    } else {
      out.push_back(ftnNoCp437Form);  // a stray continuation byte or an invalid lead
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    // Stops at the first byte that is no continuation, which is then read as a new lead: E2 82 41
    // gives "." and "A".
    while (more > 0 && j < text.size() && (static_cast<uint8_t>(text[j]) & 0xC0) == 0x80) {
      cp = (cp << 6) | (static_cast<uint8_t>(text[j]) & 0x3F);
      ++j;
      --more;
    }
    // Besides overlong and cut sequences this refuses surrogates and values past the end of
    // Unicode, which the lead bytes ED and F4 still let through.
    const bool whole = more == 0 && cp >= least && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (whole) {
      appendCodePoint(out, cp);
    } else {
      out.push_back(ftnNoCp437Form);
    }
    i = j;
  }
}
}  // namespace

FtnCharset ftnCharsetFromChrs(std::string_view value) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  if (value.empty()) return FtnCharset::none;
  const std::size_t blank = value.find(' ');
  // The level is cut off at the blank; without one, npos makes the name the whole value.
  const std::string_view name = value.substr(0, blank);
  for (const CharsetName& known : charsetNames) {
    if (ftnSameCaseless(name, known.name)) return known.charset;
  }
  return FtnCharset::unknown;
}

const char* ftnCharsetName(FtnCharset charset) {
  switch (charset) {
    case FtnCharset::cp437: return "CP437";
    case FtnCharset::utf8: return "UTF-8";
    case FtnCharset::latin1: return "LATIN-1";
    case FtnCharset::ascii: return "ASCII";
    case FtnCharset::none: return "none";
    case FtnCharset::unknown: return "unknown";
  }
  return "unknown";
}

std::string ftnDecodeToCp437(std::string_view text, FtnCharset charset) {
  std::string out;
  out.reserve(text.size());
  switch (charset) {
    case FtnCharset::utf8:
      decodeUtf8(text, out);
      break;
    case FtnCharset::latin1:
      // A Latin-1 byte is its own code point. The cast keeps E9 at U+00E9 where char is signed.
      for (const char c : text) appendCodePoint(out, static_cast<uint8_t>(c));
      break;
    case FtnCharset::ascii:
      for (const char c : text) out.push_back(static_cast<uint8_t>(c) < 0x80 ? c : ftnNoCp437Form);
      break;
    case FtnCharset::cp437:
    case FtnCharset::none:
    case FtnCharset::unknown:
      out.assign(text);
      break;
  }
  return out;
}
