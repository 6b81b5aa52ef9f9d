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
  // completes (none, one, or two when it broke off a sequence). A character
  // code page 437 lacks, or a broken sequence, gives "?".
  void put(uint8_t byte, std::string& out);

 private:
  char32_t codePoint_ = 0;
  int pending_ = 0;  // continuation bytes still expected
};
