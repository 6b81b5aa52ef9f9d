#include "platform/text/charset.h"

#include "platform/text/cp437.h"

namespace {
constexpr uint8_t esc = 27;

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
      if (--pending_ == 0) {
        const int cp437 = unicodeToCp437(codePoint_);
        out.push_back(cp437 < 0 ? '?' : static_cast<char>(cp437));
      }
      return;
    }
    // The sequence broke off: it stands for one unknown character, and this
    // byte starts afresh.
    pending_ = 0;
    out.push_back('?');
  }
  if (b < 0x80) {
    out.push_back(static_cast<char>(b));
  } else if ((b & 0xE0) == 0xC0) {
    codePoint_ = b & 0x1F;
    pending_ = 1;
  } else if ((b & 0xF0) == 0xE0) {
    codePoint_ = b & 0x0F;
    pending_ = 2;
  } else if ((b & 0xF8) == 0xF0) {
    codePoint_ = b & 0x07;
    pending_ = 3;
  } else {
    out.push_back('?');
  }
}
