#pragma once
// A caller's line in UTF-8: what the door sends in code page 437 becomes
// UTF-8 (the PC's glyphs, box drawing and accents), and what the caller types
// in UTF-8 comes back as code page 437. Control bytes that terminals act on
// and escape sequences pass untouched.
#include <cstdint>
#include <string>

class Utf8Encoder {
 public:
  // Appends the UTF-8 form of one byte the door sends.
  void put(uint8_t byte, std::string& out);

 private:
  enum class State { text, escape, csi } state_ = State::text;
};

class Utf8Decoder {
 public:
  // Takes one byte the caller sent and appends the code page 437 bytes it
  // completes (none, one, or two when it broke off a sequence); a sequence
  // may be split across calls anywhere. A byte below 128 stands for itself,
  // so Enter, Backspace, Tab and Esc are keys only as their own bytes. A
  // character stands for its code page 437 byte only where that byte is
  // no control code: one whose byte is a control's glyph (the note for
  // CR, the face for Ctrl-A), one code page 437 lacks, an overlong or
  // otherwise invalid form, a broken sequence and a stray byte above 127
  // each give one ".".
  void put(uint8_t byte, std::string& out);

 private:
  void complete(std::string& out) const;

  char32_t codePoint_ = 0;
  char32_t least_ = 0;  // the smallest code point this length may carry
  int pending_ = 0;     // continuation bytes still expected
};
