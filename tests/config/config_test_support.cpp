/*
 * Gives each configuration test its own directory and machine state, writes its fixture files
 * there and turns the results into strings that can be compared. SetUp makes the directory
 * current, so the bare file names given to writeFile land in it, and TearDown restores what was
 * there before. Death tests take another path: reportAtExit registers a step that prints the
 * screen from the dying child, and screenPattern and scratchPattern build the expressions that the
 * parent matches against that output.
 */
#include "config_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/host/arguments.h"
#include "platform/terminal/keyboard.h"
#include "platform/host/program_end.h"
#include "platform/terminal/screen.h"
#include "support/program_end_guard.h"

namespace {
// The exit step takes no arguments, so the report and the directory to remove are kept here for
// it.
std::function<std::string()> exitReport;
std::filesystem::path childScratch;

void reportingExitProc() {
  std::string text = "SCREEN[";
  const std::vector<std::string> lines = screenLines();
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "|" : "") + lines[i];
  text += "] bells=" + std::to_string(platformScreen().bells()) +
          " ms=" + std::to_string(platformClock().monotonicMs());
  if (exitReport) {
    text += ' ';
    text += exitReport();
  }
  // Death tests match their pattern against the child's stderr, so the report has to go there.
  std::fprintf(stderr, "%s\n", text.c_str());
  // The child of a death test never reaches TearDown.
  std::error_code ec;
  // The child steps out of the directory before removing it; the error code keeps a failure from
  // throwing during exit.
  std::filesystem::current_path(childScratch.parent_path(), ec);
  std::filesystem::remove_all(childScratch, ec);
}
}  // namespace

void ConfigTest::SetUp() {
  previous_ = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "config-test-XXXXXX").string();
  // mkdtemp writes the final name over the X's in place, so it needs the string's own buffer. If
  // it fails, the assertion leaves SetUp before anything else is changed.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  scratch = pattern;
  std::filesystem::current_path(scratch);
  platformSetClock(&clock);
  platformScreen().reset();
  platformClearKeys();
  platformSetArguments(std::vector<std::string>{});
  installProgramEndGuard();
  childScratch = scratch;
}

void ConfigTest::TearDown() {
  // The clock is a member of the fixture, so it must be unhooked before the fixture is destroyed.
  platformSetClock(nullptr);
  platformSetArguments(std::vector<std::string>{});
  std::filesystem::current_path(previous_);
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
}

void ConfigTest::writeFile(const std::string& hostName, std::string_view bytes) {
  // Binary mode keeps CR LF and Ctrl-Z exactly as given.
  std::ofstream out(hostName, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << hostName;
}

void ConfigTest::writeDosLines(const std::string& hostName, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  bytes += '\x1a';
  writeFile(hostName, bytes);
}

std::vector<std::string> screenLines() {
  std::vector<std::string> lines;
  for (int row = 1; row <= ScreenModel::rows; ++row) {
    std::string text = platformScreen().rowText(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Blank rows are skipped, so an entry's place in the list is not its row number.
    if (!text.empty()) lines.push_back(text);
  }
  return lines;
}

void reportAtExit(std::function<std::string()> report) {
  exitReport = std::move(report);
  platformAddExitStep(ExitStage::program, reportingExitProc);
}

std::string quotePattern(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Must join and label exactly as reportingExitProc does. Rows A and B with 1 bell and 500 ms give
// SCREEN\[A\|B\] bells=1 ms=500.
std::string screenPattern(const std::vector<std::string>& lines, int bells, int ms) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "|" : "") + lines[i];
  return "SCREEN\\[" + quotePattern(joined) + "\\] bells=" + std::to_string(bells) + " ms=" + std::to_string(ms);
}

DropStore DropReaderTest::readLines(const std::string& hostName, const std::vector<std::string>& lines,
                                    uint8_t bbsType, const DropStore& preset) {
  writeDosLines(hostName, lines);
  DropStore store = preset;
  store.read(bbsType);
  return store;
}

std::vector<std::string> withLine(std::vector<std::string> lines, int n, const std::string& text) {
  if (lines.size() < static_cast<std::size_t>(n)) lines.resize(static_cast<std::size_t>(n));
  lines[static_cast<std::size_t>(n - 1)] = text;
  return lines;
}

std::string userName(const DropStore& s) { return s.userFirstName.str() + "|" + s.userLastName.str(); }
std::string portAndMode(const DropStore& s) {
  return std::to_string(s.comPort) + (s.localMode ? " local" : " remote");
}
std::string speed(const DropStore& s) { return std::to_string(s.baudRate); }
std::string graphics(const DropStore& s) { return std::to_string(s.graphicsMode); }
std::string minutes(const DropStore& s) { return std::to_string(s.minutesLeft); }
std::string security(const DropStore& s) { return std::to_string(s.securityLevel); }
// A store that still has its presets gives "1|Preset BBS|Orlan|Vesker|7777".
std::string untouched(const DropStore& s) {
  return std::to_string(s.nodeNumber) + "|" + s.bbsName.str() + "|" + s.sysopFirstName.str() + "|" +
         s.sysopLastName.str() + "|" + std::to_string(s.lockedBaud);
}

std::string scratchPattern(std::string_view text) {
  // The prefix must stay the same as the one in SetUp; the letters and digits after it stand for
  // what mkdtemp filled in.
  const std::string anyScratch = quotePattern((std::filesystem::temp_directory_path() / "config-test-").string()) +
                                 "[A-Za-z0-9]+";
  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t marker = text.find("@DIR@", at);
    // When no marker is left, the count is huge and substr stops at the end of the text, so the
    // last piece is added before the return.
    out += quotePattern(text.substr(at, marker - at));
    if (marker == std::string_view::npos) return out;
    out += anyScratch;
    at = marker + 5;
  }
}
