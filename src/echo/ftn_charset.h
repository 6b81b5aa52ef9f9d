#pragma once
// Message texts from other systems into code page 437, by their CHRS
// kludge ("CP437 2", "IBMPC 2", "UTF-8 4", "LATIN-1 2", "ASCII 1"; the
// level number is ignored, names are compared without regard to case).
// A character that code page 437 has no form for becomes "." (so does a
// broken UTF-8 sequence, once per broken sequence, and any byte above 127
// in an ASCII text, and a character whose only CP437 form is one of the
// PC's glyphs for a control byte, so that a sender's arrow never arrives as
// an ESC). Control bytes (below 32, and 127) pass unchanged: what
// to make of them is the caller's decision.
#include <cstdint>
#include <string>
#include <string_view>

enum class FtnCharset : uint8_t {
  cp437,    // CP437, IBMPC
  utf8,
  latin1,   // LATIN-1 (ISO 8859-1)
  ascii,
  none,     // no CHRS kludge: read as CP437
  unknown,  // a CHRS this reader does not know: read as CP437
};

constexpr char ftnNoCp437Form = '.';

// The charset a CHRS value names; an empty value is none.
FtnCharset ftnCharsetFromChrs(std::string_view chrsValue);
// The name to report ("CP437", "UTF-8", ...; "none", "unknown").
const char* ftnCharsetName(FtnCharset charset);
// True when the text was read in a charset its sender named and this
// reader knows (none and unknown are reported by the caller).
inline bool ftnCharsetKnown(FtnCharset charset) {
  return charset != FtnCharset::none && charset != FtnCharset::unknown;
}

// The text in code page 437. none and unknown read as CP437 (unchanged).
std::string ftnDecodeToCp437(std::string_view text, FtnCharset charset);
