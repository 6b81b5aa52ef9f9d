// PCBOARD.SYS: the binary record in its two layouts, built byte by byte.
#include <cstring>
#include <string>
#include <vector>

#include "config/pcboard.h"
#include "config_test_support.h"

namespace {
// Builds 128-byte binary records in memory, writes them to disk and reads them back through
// DropStore, for an older layout (type 4) and a newer one (types 6 and 10). The older layout keeps
// its times as 4-byte MBF numbers, so the number conversion and the minutes formula are tested
// first without a file. A small encoder, itself checked against known bytes, then supplies the
// times for whole records. The newer layout comes from a struct with good defaults, of which a
// test changes single members. Wrong lengths are tried last.
constexpr uint8_t typePcb12 = 4;
constexpr uint8_t typePcb15 = 6;
constexpr uint8_t typePcb14 = 10;

// A whole number below 2^24 in MBF, for building records.
MbfSingle mbfOf(int32_t v) {
  // Zero has no highest set bit to normalize, so it is written directly; an exponent byte of 0
  // means zero.
  if (v == 0) return {0, 0, 0, 0};
  const uint32_t a = static_cast<uint32_t>(v < 0 ? -v : v);
  // Ends as the position of the highest set bit. For 10, which is binary 1010, that is 3.
  int e = 0;
  while ((a >> (e + 1)) != 0) ++e;
  // Moves the highest bit to position 23 and masks it off, since the format implies it. For 10, 10
  // << 20 is 0xA00000, which leaves 0x200000. The shift count stays non-negative only for values
  // below 2^24.
  const uint32_t fraction = (a << (23 - e)) & 0x7FFFFF;
  // The fraction goes low byte first, and the sign takes the place of the implied bit at the top
  // of the third byte. The exponent byte for 10 is 3 + 129 = 132, or 0x84, giving 00 00 20 84.
  return {static_cast<uint8_t>(fraction), static_cast<uint8_t>(fraction >> 8),
          static_cast<uint8_t>(((fraction >> 16) & 0x7F) | (v < 0 ? 0x80 : 0)), static_cast<uint8_t>(e + 129)};
}

struct MbfCase {
  MbfSingle bytes;
  double expected;
};

TEST(MbfToReal, KnownValuesTruncatedTowardZero) {
  // An exponent byte of 0x81 stands for 2^0. In the row for 3600, 0x8C is 11 above that, and the
  // fraction 0x61 adds 97/128, so 2048 * 1.7578125 = 3600. The pair 2.75 and -2.75 tells
  // truncation toward zero from rounding down, which would give -3.
  const MbfCase cases[] = {
      {{0x00, 0x00, 0x00, 0x81}, 1},
      {{0x00, 0x00, 0x20, 0x84}, 10},
      {{0x00, 0x00, 0x80, 0x81}, -1},
      {{0x00, 0x00, 0x00, 0x80}, 0},   // 0.5
      {{0x00, 0x00, 0x30, 0x82}, 2},   // 2.75
      {{0x00, 0x00, 0xB0, 0x82}, -2},  // -2.75
      {{0xCD, 0xCC, 0x4C, 0x7D}, 0},   // 0.1
      {{0x00, 0xA0, 0x0C, 0x90}, 36000},
      {{0x00, 0x00, 0x61, 0x8C}, 3600},
      {{0x00, 0xA8, 0x13, 0x90}, 37800},
      {{0xFF, 0xFF, 0x7F, 0x98}, 16777215},  // all 24 mantissa bits
      {{0x12, 0x34, 0x56, 0x00}, 0},         // exponent 0 is zero whatever the fraction
      {{0x00, 0x00, 0x00, 0xFF}, 85070591730234615865843651857942052864.0},  // 2^126
  };
  for (const MbfCase& c : cases) {
    // Exact comparison is right here, because the expected values are whole numbers that a double
    // holds exactly.
    EXPECT_EQ(mbfToReal(c.bytes), c.expected) << int{c.bytes[0]} << ' ' << int{c.bytes[1]} << ' '
                                              << int{c.bytes[2]} << ' ' << int{c.bytes[3]};
  }
  // The fixture encoder agrees with the known bytes.
  EXPECT_EQ(mbfOf(36000), (MbfSingle{0x00, 0xA0, 0x0C, 0x90}));
  EXPECT_EQ(mbfOf(-1), (MbfSingle{0x00, 0x00, 0x80, 0x81}));
  EXPECT_EQ(mbfOf(10), (MbfSingle{0x00, 0x00, 0x20, 0x84}));
}

// The result is (t1 + t2 - t3) / 60, with the times in seconds.
struct MinutesCase {
  MbfSingle t1, t2, t3;
  int expected;
};

TEST(Pcb12MinutesLeft, RoundedAndKeptWithinAByte) {
  const MbfSingle almostTwo{0xFF, 0xFF, 0x7F, 0x81};  // 1.99999988, truncated to 1
  // In the first row 36000 + 3600 - 37800 = 1800 seconds, which is 30 minutes. The results are
  // limited to 0 through 255 after rounding: 15330 / 60 = 255.5 rounds to 256 and is held at 255,
  // where simply keeping 8 bits would give 0. Below the limit, 15269 / 60 = 254.48 rounds down to
  // 254.
  const MinutesCase cases[] = {
      {mbfOf(36000), mbfOf(3600), mbfOf(37800), 30},
      {mbfOf(0), mbfOf(18000), mbfOf(0), 255},  // 300 minutes
      {mbfOf(0), mbfOf(15330), mbfOf(0), 255},  // 255.5 rounds to 256
      {mbfOf(0), mbfOf(15299), mbfOf(0), 255},  // 254.98 rounds to 255
      {mbfOf(0), mbfOf(15269), mbfOf(0), 254},
      {mbfOf(0), mbfOf(90), mbfOf(0), 2},   // 1.5: halves away from zero
      {mbfOf(0), mbfOf(30), mbfOf(0), 1},   // 0.5
      {mbfOf(0), mbfOf(29), mbfOf(0), 0},
      {mbfOf(100), mbfOf(60), mbfOf(100), 1},
      {mbfOf(0), mbfOf(0), mbfOf(600), 0},       // more time used than allowed: none left
      {mbfOf(0), mbfOf(-60), mbfOf(0), 0},
      {mbfOf(0), mbfOf(60 * 256), mbfOf(0), 255},
      // Each value is truncated on its own: (91 - 1) / 60 = 1.5, where the
      // untruncated 91 - 1.99999988 would give 1.48.
      {mbfOf(0), mbfOf(91), almostTwo, 2},
  };
  for (const MinutesCase& c : cases) EXPECT_EQ(pcb12MinutesLeft(c.t1, c.t2, c.t3), c.expected);
}

// Overwrites as many bytes as it is given, so the record keeps its length as long as the bytes fit
// behind the offset. Text shorter than its field leaves the old bytes after it.
void put(std::string& record, std::size_t offset, std::string_view bytes) {
  record.replace(offset, bytes.size(), bytes);
}

void putMbf(std::string& record, std::size_t offset, const MbfSingle& value) {
  // The size is passed explicitly because the value may contain zero bytes, which would otherwise
  // end the string early.
  put(record, offset, std::string(reinterpret_cast<const char*>(value.data()), value.size()));
}

std::string padded(std::string_view text, std::size_t width, char pad = ' ') {
  std::string s(text);
  // Also cuts text that is longer than the width.
  s.resize(width, pad);
  return s;
}

// A record of the older layout: speed, name, graphics and the three times.
std::string pcb12Record(std::string_view speed, std::string_view name, char graphics, int32_t t1, int32_t t2,
                        int32_t t3) {
  std::string r(128, ' ');
  put(r, 10, speed);
  put(r, 14, name);
  r[57] = graphics;
  putMbf(r, 72, mbfOf(t1));
  putMbf(r, 76, mbfOf(t2));
  putMbf(r, 80, mbfOf(t3));
  return r;
}

class Pcboard12Test : public ConfigTest {
 protected:
  DropStore read(const std::string& record) {
    writeFile("pcboard.sys", record);
    DropStore s;
    s.comPort = 3;  // from the control file; this layout has no port
    // Neither this level nor the local flag set below may survive the read: the level becomes 0,
    // and the speed field decides the mode.
    s.securityLevel = 99;
    s.localMode = true;
    s.read(typePcb12);
    return s;
  }
  const std::string name = padded("JOHN SMITH", 25);
};

TEST_F(Pcboard12Test, TypicalRecord) {
  const DropStore s = read(pcb12Record("24", name, '1', 36000, 3600, 37800));
  EXPECT_EQ(userName(s), "JOHN|SMITH");
  EXPECT_EQ(s.baudRate, 2400);
  EXPECT_EQ(portAndMode(s), "3 remote");
  EXPECT_EQ(s.graphicsMode, 3);
  EXPECT_EQ(s.minutesLeft, 30);
  EXPECT_EQ(s.securityLevel, 0);
  EXPECT_EQ(untouched(s), untouched(DropStore{}));
  EXPECT_TRUE(screenLines().empty());
}

TEST_F(Pcboard12Test, SpeedFromTheFirstTwoCharacters) {
  // Known pairs select their speed, with 19 meaning 19200; other pairs fall back to 300. A capital
  // L in front means local, while a small one does not.
  const std::pair<std::string, std::string> cases[] = {
      {"12", "1200 remote"}, {"24", "2400 remote"}, {"48", "4800 remote"}, {"96", "9600 remote"},
      {"19", "19200 remote"}, {"14", "300 remote"}, {"38", "300 remote"},  {"30", "300 remote"},
      {"Lo", "300 local"},   {"L ", "300 local"},  {"lo", "300 remote"},
  };
  for (const auto& [bytes, expected] : cases) {
    const DropStore s = read(pcb12Record(bytes, name, '1', 0, 600, 0));
    EXPECT_EQ(std::to_string(s.baudRate) + (s.localMode ? " local" : " remote"), expected) << bytes;
  }
}

TEST_F(Pcboard12Test, NamesPaddedWithSpacesOrZeroBytes) {
  EXPECT_EQ(userName(read(pcb12Record("24", padded("JOHN SMITH", 25, '\0'), '1', 0, 600, 0))), "JOHN|SMITH");
  EXPECT_EQ(userName(read(pcb12Record("24", padded("JOHN VAN DYKE", 25), '1', 0, 600, 0))), "JOHN|VANDYKE");
  EXPECT_EQ(userName(read(pcb12Record("24", padded("john smith", 25), '1', 0, 600, 0))), "JOHN|SMITH");
  // Only 25 bytes belong to the name.
  EXPECT_EQ(userName(read(pcb12Record("24", "JOHN " + std::string(20, 'S') + "XYZ", '1', 0, 600, 0))),
            "JOHN|" + std::string(20, 'S'));
}

TEST_F(Pcboard12Test, GraphicsAndTime) {
  EXPECT_EQ(read(pcb12Record("24", name, '0', 0, 600, 0)).graphicsMode, 1);
  // Only the character 0 has been shown to turn graphics off; a space still gives mode 3.
  EXPECT_EQ(read(pcb12Record("24", name, ' ', 0, 600, 0)).graphicsMode, 3);
  EXPECT_EQ(read(pcb12Record("24", name, '1', 0, 18000, 0)).minutesLeft, 255);
  // 36000 + 3600 - 40000 = -400 seconds, so no time is left.
  EXPECT_EQ(read(pcb12Record("24", name, '1', 36000, 3600, 40000)).minutesLeft, 0);
}

// A record of the newer layout.
struct Pcb14 {
  // The defaults form a complete good record. Text members must keep their full width, because
  // bytes() does not pad them.
  char graphics = 'Y';
  std::string speed = "9600 ";
  std::string connection = "     ";
  std::string firstName = padded("JOHN", 15);
  std::string fullName = padded("JOHN VAN DYKE", 25);
  int16_t minutes = 45;
  char port = '2';
  uint8_t flags = 0;

  std::string bytes() const {
    std::string r(128, ' ');
    r[11] = graphics;
    put(r, 13, speed);
    put(r, 18, connection);
    put(r, 25, firstName);
    // The 25 bytes from offset 84 end at 108, directly before the minutes.
    put(r, 84, fullName);
    // Minutes are stored low byte first. Going through uint16_t gives the two's complement bits,
    // so -10 is 0xFFF6 and is written as F6 FF.
    r[109] = static_cast<char>(static_cast<uint16_t>(minutes) & 0xFF);
    r[110] = static_cast<char>(static_cast<uint16_t>(minutes) >> 8);
    r[125] = port;
    r[127] = static_cast<char>(flags);
    return r;
  }
};

class Pcboard14Test : public ConfigTest {
 protected:
  DropStore read(const Pcb14& record, uint8_t type = typePcb14) {
    writeFile("PCBOARD.SYS", record.bytes());
    DropStore s;
    s.read(type);
    return s;
  }
};

TEST_F(Pcboard14Test, TypicalRecord) {
  const DropStore s = read(Pcb14{});
  EXPECT_EQ(userName(s), "JOHN|VAN DYKE");
  EXPECT_EQ(portAndMode(s), "2 remote");
  EXPECT_EQ(s.baudRate, 9600);
  EXPECT_EQ(s.graphicsMode, 3);
  EXPECT_EQ(s.minutesLeft, 45);
  // The fixture puts no security level in the record, so this 50 comes from the reader.
  EXPECT_EQ(s.securityLevel, 50);
  EXPECT_EQ(untouched(s), untouched(DropStore{}));
  EXPECT_TRUE(screenLines().empty());
}

TEST_F(Pcboard14Test, Names) {
  Pcb14 r;
  // The last name is what follows the first space of the full name. After SYSOP that is only
  // padding, hence the single space, and a full name without a space is taken whole.
  r.fullName = padded("SYSOP", 25);
  EXPECT_EQ(read(r).userLastName, " ");  // padding trimmed down to one space
  r.fullName = std::string(25, 'X');
  EXPECT_EQ(read(r).userLastName, std::string(25, 'X'));
  r.fullName = padded("JOHN VAN DYKE", 25, '\0');
  EXPECT_EQ(read(r).userLastName, "VAN DYKE");
  r.firstName = std::string(15, ' ');
  EXPECT_EQ(read(r).userFirstName, " ");
  r.firstName = padded("  MARY ANN", 15, '\0');
  EXPECT_EQ(read(r).userFirstName, "MARY ANN");
}

TEST_F(Pcboard14Test, ConnectionSpeedAndPort) {
  Pcb14 r;
  // Local overrides the rest of the record: port and speed become 0 although it holds port 2 and
  // 9600.
  r.connection = "Local";
  EXPECT_EQ(portAndMode(read(r)), "0 local");
  EXPECT_EQ(read(r).baudRate, 0);
  r.connection = "LOCAL";  // the comparison is case-sensitive
  EXPECT_EQ(portAndMode(read(r)), "2 remote");
  r = Pcb14{};
  r.speed = "  0  ";
  EXPECT_EQ(portAndMode(read(r)), "0 local");  // no speed, no port
  // The inner space stops the conversion, so the speed counts as 0, and that clears the port too.
  r.speed = "96 00";
  EXPECT_EQ(portAndMode(read(r)), "0 local");
  r = Pcb14{};
  r.speed = "38400";
  EXPECT_EQ(read(r).baudRate, 38400);
  // The reverse does not hold: without a port the caller is local, but the speed is kept.
  r.port = '0';
  EXPECT_EQ(portAndMode(read(r)), "0 local");
  EXPECT_EQ(read(r).baudRate, 38400);
  r.port = ' ';
  EXPECT_EQ(portAndMode(read(r)), "0 local");
}

TEST_F(Pcboard14Test, GraphicsAndTheRipFlag) {
  const std::pair<char, int> levels[] = {{'Y', 3}, {'N', 1}, {'7', 1}, {'y', 1}, {'X', 1}};
  for (const auto& [byte, mode] : levels) {
    Pcb14 r;
    r.graphics = byte;
    EXPECT_EQ(read(r).graphicsMode, mode) << byte;
  }
  Pcb14 rip;
  // The flag is the bit of value 2. For type 6 it gives mode 5 even when the graphics byte says N;
  // type 10 ignores it.
  rip.flags = 2;
  EXPECT_EQ(read(rip, typePcb14).graphicsMode, 3);  // the flag counts only for the other type
  EXPECT_EQ(read(rip, typePcb15).graphicsMode, 5);
  rip.graphics = 'N';
  EXPECT_EQ(read(rip, typePcb15).graphicsMode, 5);
  rip.flags = 0xFD;  // every bit but the RIP bit
  EXPECT_EQ(read(rip, typePcb15).graphicsMode, 1);
}

TEST_F(Pcboard14Test, MinutesAreSigned) {
  Pcb14 r;
  // Unlike the older layout, this one does not limit the minutes to a byte, so both -10 and 300
  // come through unchanged.
  r.minutes = -10;
  EXPECT_EQ(read(r).minutesLeft, -10);
  r.minutes = 300;
  EXPECT_EQ(read(r).minutesLeft, 300);
}

TEST_F(Pcboard14Test, LongerFileReadsOnlyTheRecord) {
  writeFile("PCBOARD.SYS", Pcb14{}.bytes() + std::string(200, 'Z'));
  DropStore s;
  s.read(typePcb14);
  EXPECT_EQ(s.baudRate, 9600);
}

TEST_F(Pcboard14Test, ShortFileIsARunTimeReadError) {
  for (uint8_t type : {typePcb12, typePcb14}) {
    // The record is one byte short of 128. The file opens normally and the read fails, so the
    // program ends with code 100 and not with the configuration error of a missing file.
    writeFile("PCBOARD.SYS", Pcb14{}.bytes().substr(0, 127));
    EXPECT_EXIT(
        {
          reportAtExit();
          DropStore s;
          s.read(type);
        },
        ::testing::ExitedWithCode(100), "Runtime error 100: .*PCBOARD\\.SYS|Runtime error 100: .*PCBoard\\.Sys")
        << int{type};
  }
}
}  // namespace
