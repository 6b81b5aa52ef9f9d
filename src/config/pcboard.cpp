#include "config/pcboard.h"

#include <cmath>
#include <string>
#include <string_view>

#include "config/drop_readers.h"
#include "platform/host/program_end.h"

namespace {
constexpr std::size_t recordSize = 128;
using PcbRecord = std::array<uint8_t, recordSize>;

constexpr uint8_t typePcb15 = 6;

// Offsets of the fields used, for each layout.
enum Pcb12Offset : std::size_t {
  pcb12Speed = 10,
  pcb12Name = 14,
  pcb12NameLength = 25,
  pcb12Graphics = 57,
  pcb12Time1 = 72,
  pcb12Time2 = 76,
  pcb12Time3 = 80,
};

enum Pcb14Offset : std::size_t {
  pcb14Graphics = 11,
  pcb14Speed = 13,
  pcb14SpeedLength = 5,
  pcb14Connection = 18,
  pcb14ConnectionLength = 5,
  pcb14FirstName = 25,
  pcb14FirstNameLength = 15,
  pcb14FullName = 84,
  pcb14FullNameLength = 25,
  pcb14Minutes = 109,
  pcb14Port = 125,
  pcb14Flags = 127,
};

constexpr uint8_t pcb14RipFlag = 0x02;

// Speeds told by the first two characters of the caller's speed; later rows
// override earlier ones. A second character of 0 matches any.
struct Pcb12Speed {
  char first;
  char second;
  int32_t baud;
};

constexpr Pcb12Speed pcb12Speeds[] = {
    {'1', '2', 1200}, {'2', 0, 2400}, {'4', 0, 4800}, {'9', 0, 9600}, {'1', '9', 19200},
};

// Graphics level of a PCB14 record's graphics character; anything else is
// taken as plain text.
constexpr TextValue pcb14GraphicsLevels[] = {{"Y", 2}, {"N", 0}, {"7", 0}};
constexpr uint8_t pcb14RipLevel = 4;

PcbRecord readPcbRecord(const std::string& dosName, std::string_view errorMessage) {
  DosFile file;
  if (const uint16_t err = file.openRead(dosName); err != dosOk) {
    dropFileError(errorMessage, dosOpenProblem(err, dosName));
  }
  PcbRecord record{};
  std::size_t got = 0;
  dosCheck(file.readBlock(record.data(), record.size(), got), dosName);
  // A short file cannot supply the record: as a failed read of the record.
  if (got < record.size()) platformRunError(dosReadFault, dosName);
  dosCheck(file.close(), dosName);
  return record;
}

std::string field(const PcbRecord& record, std::size_t offset, std::size_t length) {
  return std::string(reinterpret_cast<const char*>(record.data() + offset), length);
}

MbfSingle mbfAt(const PcbRecord& record, std::size_t offset) {
  return MbfSingle{record[offset], record[offset + 1], record[offset + 2], record[offset + 3]};
}

bool isPadding(char c) { return c == ' ' || c == '\0'; }

// Padding goes from both ends, but a name always keeps one character.
std::string trimPadding(std::string text) {
  while (text.size() > 1 && isPadding(text.front())) text.erase(0, 1);
  while (text.size() > 1 && isPadding(text.back())) text.pop_back();
  return text;
}
}  // namespace

double mbfToReal(const MbfSingle& value) {
  const int exponent = value[3];
  if (exponent == 0) return 0.0;
  const uint32_t fraction = value[0] | (value[1] << 8) | ((value[2] & 0x7Fu) << 16);
  // (1 + f / 2^23) * 2^(e - 129), done on the 24-bit mantissa so that it is exact.
  double real = std::ldexp(static_cast<double>(fraction | 0x800000u), exponent - 129 - 23);
  if ((value[2] & 0x80) != 0) real = -real;
  return std::trunc(real);
}

uint8_t pcb12MinutesLeft(const MbfSingle& t1, const MbfSingle& t2, const MbfSingle& t3) {
  const double minutes = std::round((mbfToReal(t2) - (mbfToReal(t3) - mbfToReal(t1))) / 60.0);
  if (minutes > 255.0) return 255;
  // More time used than allowed leaves no time, not a wrapped-around byte.
  if (minutes < 0.0) return 0;
  return static_cast<uint8_t>(minutes);
}

void readPcboard12(uint8_t bbsType, DropFields& f) {
  f.securityLevel = 0;
  f.localMode = false;
  const PcbRecord record =
      readPcbRecord(dropFileName(bbsType, f), "Can't read system file PCBOARD.SYS");

  const SplitName name =
      splitName(field(record, pcb12Name, pcb12NameLength), NameSeparators::spaceAndNul);
  f.userFirstName = name.first;
  f.userLastName = name.last;

  const char first = static_cast<char>(record[pcb12Speed]);
  const char second = static_cast<char>(record[pcb12Speed + 1]);
  f.baudRate = 300;
  for (const Pcb12Speed& speed : pcb12Speeds) {
    if (first == speed.first && (speed.second == 0 || second == speed.second)) f.baudRate = speed.baud;
  }
  if (first == 'L') f.localMode = true;

  f.graphicsMode = record[pcb12Graphics] == '0' ? graphicsPlain : graphicsAnsi;
  f.minutesLeft = pcb12MinutesLeft(mbfAt(record, pcb12Time1), mbfAt(record, pcb12Time2), mbfAt(record, pcb12Time3));
}

void readPcboard14(uint8_t bbsType, DropFields& f) {
  const PcbRecord record =
      readPcbRecord(dropFileName(bbsType, f), "... Unable to open pcboard.sys file...");

  std::string firstName = field(record, pcb14FirstName, pcb14FirstNameLength);
  // The last name is what follows the first space of the full name, inner
  // spaces and padding included.
  const std::string fullName = field(record, pcb14FullName, pcb14FullNameLength);
  const std::size_t space = fullName.find(' ');
  std::string lastName = space == std::string::npos ? fullName : fullName.substr(space + 1);

  int32_t port = textToNumber(characterAt(field(record, pcb14Port, 1), 1));
  int32_t speed = textToNumber(trimTrailingSpaces(field(record, pcb14Speed, pcb14SpeedLength)));
  if (field(record, pcb14Connection, pcb14ConnectionLength) == "Local") speed = 0;
  if (speed == 0) port = 0;

  uint8_t level = lookupText(pcb14GraphicsLevels, field(record, pcb14Graphics, 1), 0);
  if (bbsType == typePcb15 && (record[pcb14Flags] & pcb14RipFlag) != 0) level = pcb14RipLevel;

  f.minutesLeft = static_cast<int16_t>(record[pcb14Minutes] | (record[pcb14Minutes + 1] << 8));
  f.userFirstName = trimPadding(std::move(firstName));
  f.userLastName = trimPadding(std::move(lastName));

  f.comPort = static_cast<uint8_t>(port);
  f.baudRate = speed;
  f.graphicsMode = static_cast<uint8_t>(level + 1);
  f.securityLevel = 50;
  f.localMode = f.baudRate == 0 || f.comPort == 0;
}
