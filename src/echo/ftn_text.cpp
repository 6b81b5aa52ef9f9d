/*
 * Small text helpers for the echo code: trimming, comparing without regard to case, hexadecimal,
 * and wording for DOS errors. The comparisons share one ASCII-only lowering, so they do not depend
 * on the locale. The path helper asks the platform to resolve a path and makes sure that a failure
 * comes with a sentence to show.
 */
#include "echo/ftn_text.h"

#include <cstdio>

#include "platform/files/dos_file.h"
#include "platform/files/host_files.h"

namespace {
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

// The result points into the caller's bytes and lives no longer than they do. CR and LF are not
// dropped.
std::string_view ftnTrimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string ftnLowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

bool ftnSameCaseless(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool ftnEndsCaseless(std::string_view name, std::string_view pattern) {
  if (name.size() < pattern.size()) return false;
  const std::string_view tail = name.substr(name.size() - pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A "?" in the pattern stands for any one character: ".?ut" fits the end of "0000000a.HUT".
    if (pattern[i] != '?' && lower(tail[i]) != lower(pattern[i])) return false;
  }
  return true;
}

std::string ftnHex(uint32_t value, int digits) {
  char text[12];
  // The width is a minimum, held to 1 to 8 so that text has room: 110 with 4 digits gives "006e",
  // while 0x12345 still gives all five.
  std::snprintf(text, sizeof text, "%0*x", digits < 1 ? 1 : (digits > 8 ? 8 : digits), value);
  return text;
}

bool ftnParseHex(std::string_view text, uint32_t& value) {
  // Eight digits fill 32 bits, so the shift below loses nothing; value is left alone on failure.
  if (text.empty() || text.size() > 8) return false;
  uint32_t v = 0;
  for (const char c : text) {
    uint32_t d = 0;
    if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
    else return false;
    v = (v << 4) | d;
  }
  value = v;
  return true;
}

uint16_t ftnTrustedPath(const std::string& path, std::string& resolved, std::string& why) {
  why.clear();
  const uint16_t err = dosTrustedHostPath(path, resolved, why);
  // The platform's own explanation is kept when it gave one.
  if (err && why.empty()) why = path + ": " + ftnDosErrorText(err);
  return err;
}

std::string ftnDosErrorText(uint16_t err) {
  switch (err) {
    case dosFileNotFound: return "file not found";
    case dosPathNotFound: return "no such directory";
    case dosAccessDenied: return "access denied";
    case dosReadFault: return "read fault";
    case dosWriteFault: return "the disk is full or failed";
    case dosFileExists: return "the name is taken";
    default: return "DOS error " + std::to_string(err);
  }
}
