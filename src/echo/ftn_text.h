#pragma once
// Small helpers the echo files share. FTN texts are ASCII where they matter
// (names, kludges, file names), so case folds ASCII letters only.
#include <cstdint>
#include <string>
#include <string_view>

// Without blanks and tabs around it.
std::string_view ftnTrimmed(std::string_view text);
// ASCII letters in lower case, every other byte as it is.
std::string ftnLowered(std::string_view text);
bool ftnSameCaseless(std::string_view a, std::string_view b);
// Whether a name ends in a pattern ("?" for any one byte), without regard to case.
bool ftnEndsCaseless(std::string_view name, std::string_view pattern);
// value in lower-case hex, `digits` wide (at most 8).
std::string ftnHex(uint32_t value, int digits);
// One to eight hex digits of either case; value is left alone when false.
bool ftnParseHex(std::string_view text, uint32_t& value);
// A DOS error number in words, for the sysop's reports.
std::string ftnDosErrorText(uint16_t error);
// A path the sysop gave (an inbound, an outbound, a flow file's entry) with
// the links on the way resolved by the platform's trust rule (a link of the
// door's user, of root or of the owner of its directory), as the host opens
// need it: they follow no link. why says what was refused; missing files
// give dosFileNotFound or dosPathNotFound.
uint16_t ftnTrustedPath(const std::string& path, std::string& resolved, std::string& why);
