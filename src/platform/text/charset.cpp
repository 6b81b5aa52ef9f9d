#include "platform/text/charset.h"

#include "platform/text/cp437.h"

namespace {
constexpr uint8_t esc = 27;
// What a typed character that cannot be text becomes, as at the edit line.
constexpr char notText = '.';

// Bytes a terminal acts on rather than shows: NUL, BEL, BS, TAB, LF, FF, CR
// and ESC. Every other byte is a glyph on the PC and is sent as one.
bool isTerminalControl(uint8_t b) {
  return b == 0 || b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13 || b == esc;
}
}  // namespace

void Utf8Encoder::put(uint8_t b, std::string& out) {
  switch (state_) {
    case State::escape:
      out.push_back(static_cast<char>(b));
      state_ = b == '[' ? State::csi : State::text;
      return;
    case State::csi:
      out.push_back(static_cast<char>(b));
      if (b >= 0x40 && b <= 0x7E) state_ = State::text;
      return;
    case State::text:
      break;
  }
  if (b == esc) state_ = State::escape;
  if (isTerminalControl(b) || (b >= 0x20 && b < 0x7F)) {
    out.push_back(static_cast<char>(b));
  } else {
    appendUtf8(out, cp437ToUnicode(b));
  }
}

void Utf8Decoder::put(uint8_t b, std::string& out) {
  if (pending_ > 0) {
    if ((b & 0xC0) == 0x80) {
      codePoint_ = (codePoint_ << 6) | (b & 0x3F);
      if (--pending_ == 0) complete(out);
      return;
    }
    // The sequence broke off: it stands for one unknown character, and this
    // byte starts afresh.
    pending_ = 0;
    out.push_back(notText);
  }
  if (b < 0x80) {
    out.push_back(static_cast<char>(b));
    return;
  }
  // C0 and C1 can only begin an overlong form, F5 to F7 only a code point
  // beyond Unicode: they are read to their end and then given up as one.
  if ((b & 0xE0) == 0xC0) {
    codePoint_ = b & 0x1F;
    least_ = 0x80;
    pending_ = 1;
  } else if ((b & 0xF0) == 0xE0) {
    codePoint_ = b & 0x0F;
    least_ = 0x800;
    pending_ = 2;
  } else if ((b & 0xF8) == 0xF0) {
    codePoint_ = b & 0x07;
    least_ = 0x10000;
    pending_ = 3;
  } else {
    out.push_back(notText);  // a continuation byte without a lead, or F8 to FF
  }
}

void Utf8Decoder::complete(std::string& out) const {
  const char32_t cp = codePoint_;
  const bool valid = cp >= least_ && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
  // Every code point above ASCII that code page 437 has maps to a byte
  // above 127 or to the glyph of a control byte; only the first is text.
  const int byte = valid ? unicodeToCp437(cp) : -1;
  out.push_back(byte >= 0x80 ? static_cast<char>(byte) : notText);
}
