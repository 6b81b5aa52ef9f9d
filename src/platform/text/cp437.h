#pragma once
// Code page 437, the PC's character set, and UTF-8: the sysop's terminal,
// a caller's line set to UTF-8 and the wall's export all speak Unicode.
#include <cstdint>
#include <string>
#include <string_view>

// Unicode code point of a CP437 byte as the PC shows it (control bytes as glyphs).
char32_t cp437ToUnicode(uint8_t byte);
// CP437 byte of a code point, or -1 when code page 437 has none.
int unicodeToCp437(char32_t cp);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t cp);
// The text with every byte shown as its glyph, in UTF-8.
std::string cp437ToUtf8(std::string_view text);
