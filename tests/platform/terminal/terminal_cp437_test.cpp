#include <gtest/gtest.h>
#include <iconv.h>

#include <set>

#include "platform/terminal/terminal.h"

namespace {

TEST(TerminalCp437, EveryByteComesBackFromItsGlyph) {
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<uint8_t>(b))), b) << "byte " << b;
  }
  // Byte 0 is drawn blank; the blank reads back as the space it looks like.
  EXPECT_EQ(cp437ToUnicode(0), U' ');
  EXPECT_EQ(unicodeToCp437(U' '), 0x20);
}

TEST(TerminalCp437, EveryByteIsAVisibleGlyphOfItsOwn) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    const char32_t cp = cp437ToUnicode(static_cast<uint8_t>(b));
    // A control character would act on the terminal instead of showing.
    EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << "byte " << b;
    EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " shares its glyph";
  }
}

TEST(TerminalCp437, UpperHalfMatchesTheSystemsCodePage) {
  // The C library's converter is an independent record of the upper half;
  // it decodes the lower half as control characters, so that is not compared.
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 0x80; b < 0x100; ++b) {
    char in = static_cast<char>(b);
    char32_t cp = 0;
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(&cp);
    size_t inLeft = 1;
    size_t outLeft = sizeof cp;
    ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1));
    EXPECT_EQ(cp437ToUnicode(static_cast<uint8_t>(b)), cp) << "byte " << b;
  }
  iconv_close(cd);
}

TEST(TerminalCp437, KnownGlyphs) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x01, U'☺'}, {0x03, U'♥'}, {0x07, U'•'}, {0x0D, U'♪'}, {0x10, U'►'}, {0x18, U'↑'},
      {0x1B, U'←'}, {0x1F, U'▼'}, {0x41, U'A'}, {0x7F, U'⌂'}, {0xB0, U'░'}, {0xC9, U'╔'},
      {0xCD, U'═'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xE3, U'π'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437ToUnicode(c.byte), c.glyph) << "byte " << int(c.byte);
}

TEST(TerminalCp437, CodePointsWithoutAByte) {
  // ASCII control characters stand for themselves.
  EXPECT_EQ(unicodeToCp437(U'\r'), 13);
  EXPECT_EQ(unicodeToCp437(U'\x1b'), 27);
  EXPECT_EQ(unicodeToCp437(U'\x7f'), 127);
  for (char32_t cp : {U'€', U'Ā', U'\u0080', U'\u009F', U'😀', U'\uFFFD'}) {
    EXPECT_EQ(unicodeToCp437(cp), -1) << "U+" << std::hex << static_cast<uint32_t>(cp);
  }
}

}  // namespace
