#include "wall/export_wall.h"

#include <array>
#include <vector>

#include "platform/text/cp437.h"
#include "platform/files/dos_file.h"
#include "platform/host/program_end.h"
#include "platform/setup/sysop_report.h"
#include "wall/color_writer.h"
#include "wall/screen_file.h"
#include "wall/wall_file.h"
#include "wall/wall_origins.h"

namespace {
// The PC's text palette, as a VGA shows it.
constexpr std::array<const char*, 16> pcRgb = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};
constexpr std::array<const char*, 16> pcNames = {
    "black",      "blue",          "green",       "cyan",      "red",        "magenta",       "brown",  "light grey",
    "dark grey",  "light blue",    "light green", "light cyan", "light red", "light magenta", "yellow", "white",
};
// SGR foreground digits by PC colour (0-7), as the door sends them.
constexpr std::array<int, 8> sgrFore = {30, 34, 32, 36, 31, 35, 33, 37};
constexpr int wallStartColor = 7;

struct Run {
  std::string text;  // CP437
  int color;
};
using WallLine = std::vector<Run>;

// The wall as the door draws it: each line in pieces of one colour, the
// colour carrying over from one line to the next as it does on screen.
std::vector<WallLine> wallRuns(const std::vector<std::string>& stored) {
  std::vector<WallLine> lines;
  int color = wallStartColor;
  for (int i = 0; i < wallLines; ++i) {
    const std::string raw = i < static_cast<int>(stored.size()) ? stored[i] : std::string();
    WallLine line;
    for (const CodedPiece& piece : splitColorCodes(raw)) {
      if (!piece.text.empty()) line.push_back(Run{piece.text, color});
      if (piece.colorAfter >= 0) color = piece.colorAfter;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> wallOnDisk() {
  DosFile f;
  std::string name;
  const uint16_t err = openWallFile(f, name);
  dosCheck(err, name);
  std::vector<std::string> lines(wallLines);
  for (std::string& line : lines) dosCheck(f.readLine(line), wallFileName);
  f.close();
  return lines;
}

std::string htmlEscaped(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string jsonEscaped(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      static constexpr char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string asText(const std::vector<WallLine>& lines) {
  std::string out;
  for (const WallLine& line : lines) {
    for (const Run& r : line) out += cp437ToUtf8(r.text);
    out += '\n';
  }
  return out;
}

// Bytes that an ANSI art viewer acts on rather than shows (NUL, BEL, BS,
// tab, line ends, form feed, the end-of-file mark, ESC) would break the
// picture or run a sequence; they stand as "." in a CP437 export.
std::string cp437ForViewers(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    switch (c) {
      case 0: case 7: case 8: case 9: case 10: case 12: case 13: case 26: case 27: c = '.'; break;
      default: break;
    }
  }
  return out;
}

// utf8: for today's terminals, lines ending in LF; otherwise the bytes of
// code page 437 with CR LF, as ANSI art tools and BBS viewers read .ans files.
std::string asAnsi(const std::vector<WallLine>& lines, bool utf8) {
  std::string out;
  for (const WallLine& line : lines) {
    for (const Run& r : line) {
      out += "\x1b[0;";
      if (r.color >= 8) out += "1;";
      out += std::to_string(sgrFore[r.color % 8]) + "m" + (utf8 ? cp437ToUtf8(r.text) : cp437ForViewers(r.text));
    }
    out += utf8 ? "\x1b[0m\n" : "\x1b[0m\r\n";
  }
  return out;
}

// The origin of line i, "" for the BBS's own.
std::string originOf(const WallPage& page, std::size_t i) {
  return i < page.origins.size() ? page.origins[i] : std::string();
}

std::string asJson(const std::vector<WallLine>& lines, const WallPage& page) {
  std::string out = "{\n  \"lines\": [\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string text;
    std::string runs;
    for (const Run& r : lines[i]) {
      text += cp437ToUtf8(r.text);
      if (!runs.empty()) runs += ", ";
      runs += "{\"text\": \"" + jsonEscaped(cp437ToUtf8(r.text)) + "\", \"color\": " + std::to_string(r.color) +
              ", \"name\": \"" + pcNames[r.color] + "\", \"rgb\": \"" + pcRgb[r.color] + "\"}";
    }
    // Lines from other systems name theirs; the BBS's own have none.
    const std::string origin = originOf(page, i);
    const std::string originJson =
        origin.empty() ? "" : ", \"origin\": \"" + jsonEscaped(cp437ToUtf8(origin)) + "\"";
    out += "    {\"text\": \"" + jsonEscaped(text) + "\"" + originJson + ", \"runs\": [" + runs + "]}";
    out += i + 1 < lines.size() ? ",\n" : "\n";
  }
  out += "  ]\n}\n";
  return out;
}

std::string asHtml(const std::vector<WallLine>& lines, const WallPage& page) {
  const std::string bbs = htmlEscaped(cp437ToUtf8(page.bbsName));
  // Sized to the screen: 82 columns of a monospace font (0.6 em each) fill
  // a phone's width, and a wider screen gets the 16 px of a PC's text mode.
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" + bbs + ": the wall</title>\n<style>\n"
      "body { background: #000000; color: #aaaaaa; margin: min(2em, 2vw);"
      " font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", Consolas, monospace; }\n"
      "h1 { color: #ffffff; font-size: min(1.5em, 5vw); margin: 0 0 0.5em 0; }\n"
      ".made { font-size: min(0.9em, 3vw); margin: 0 0 0.5em 0; }\n"
      ".wall { display: inline-block; background: #000000; color: #aaaaaa; padding: 1ch;"
      " font-size: min(16px, 1.9vw); line-height: 1.2; white-space: pre; width: 80ch; overflow: hidden; }\n";
  for (int c = 0; c < 16; ++c) out += ".c" + std::to_string(c) + " { color: " + pcRgb[c] + "; }\n";
  out += ".from { font-size: 0.6em; line-height: 1.1; color: #555555; }\n";
  out += "</style>\n</head>\n<body>\n<h1>" + bbs + "</h1>\n<p class=\"made\">Made " + htmlEscaped(page.madeAt) +
         "</p>\n<div class=\"wall\">";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += "<div class=\"line\">";
    for (const Run& r : lines[i]) {
      out += "<span class=\"c" + std::to_string(r.color) + "\">" + htmlEscaped(cp437ToUtf8(r.text)) + "</span>";
    }
    out += "&#8203;</div>";
    // A line from another system says where from, in small print under it.
    const std::string origin = originOf(page, i);
    if (!origin.empty()) out += "<div class=\"from\">from " + htmlEscaped(cp437ToUtf8(origin)) + "</div>";
  }
  out += "</div>\n</body>\n</html>\n";
  return out;
}

// A temporary file beside the target, hidden from a web server's listing.
std::string tempPathFor(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return hostPath.substr(0, start) + "." + hostPath.substr(start) + ".tmp";
}

// The door's own file that an export to hostPath would replace, if any.
std::string ownFileAt(const std::string& hostPath) {
  std::vector<std::string> own = wallOwnFiles();
  own.push_back(dosHostPath(screenFileName));
  if (!controlFileOpened().empty()) own.push_back(dosHostPath(controlFileOpened()));
  for (const std::string& file : own) {
    if (dosHostSameFile(hostPath, file)) return file;
  }
  return "";
}

std::string dosFailure(uint16_t err, const std::string& name) {
  return std::string(platformDosErrorText(err)) + " (" + name + ")";
}

// The file an export to path replaces, in target; the empty text when it
// may, else why not. Links on the way are followed only by the rule the
// wall's files follow (someone else's link to a directory of theirs would
// have the door write where they choose); the page replaces the real file,
// and a link of the sysop's to it stays.
std::string exportTarget(const std::string& path, std::string& target) {
  std::string why;
  if (const uint16_t err = dosTrustedNewHostPath(path, target, why)) return why.empty() ? dosFailure(err, path) : why;
  if (const std::string own = ownFileAt(target); !own.empty()) return "that is the door's own file " + own;
  return "";
}

// Writes one export; the empty text when it went well, else what failed.
std::string writeExport(const std::string& path, const std::string& content) {
  if (path.empty() || path.back() == '/' || path.back() == '\\') return "no file name";
  std::string target;
  if (std::string problem = exportTarget(path, target); !problem.empty()) return problem;
  uint32_t mode = 0;
  if (dosHostEntryKind(target, &mode) == DosEntryKind::other) return "not a regular file (" + path + ")";
  const std::string temp = tempPathFor(target);
  // Exports run under the save's lock, so a temporary file that exists was
  // left by an export that was killed (or put there by someone else: it is
  // removed, never written through).
  if (const uint16_t err = dosDeleteHost(temp); err != dosOk && err != dosFileNotFound) return dosFailure(err, temp);
  uint16_t err = dosOk;
  {
    DosFile f;
    err = f.createExclusiveHost(temp);
    if (err != dosOk) return dosFailure(err, temp);
    // A page the web server could read before stays readable.
    if (mode != 0) err = f.setMode(mode);
    if (err == dosOk) err = f.write(content);
    if (err == dosOk) err = f.sync();
    const uint16_t closed = f.close();
    if (err == dosOk) err = closed;
  }
  if (err == dosOk) err = dosRenameHost(temp, target);
  if (err != dosOk) {
    dosDeleteHost(temp);
    return dosFailure(err, path);
  }
  return "";
}
}  // namespace

bool wallExportFormatFromName(std::string_view name, WallExportFormat& format) {
  struct Entry { const char* name; WallExportFormat format; };
  static constexpr Entry formats[] = {{"html", WallExportFormat::html},
                                      {"ansi", WallExportFormat::ansi},
                                      {"ansi-utf8", WallExportFormat::ansiUtf8},
                                      {"text", WallExportFormat::text},
                                      {"json", WallExportFormat::json}};
  for (const Entry& e : formats) {
    if (name == e.name) {
      format = e.format;
      return true;
    }
  }
  return false;
}

std::string exportWallLines(WallExportFormat format, const std::vector<std::string>& stored, const WallPage& page) {
  const std::vector<WallLine> lines = wallRuns(stored);
  switch (format) {
    case WallExportFormat::html: return asHtml(lines, page);
    case WallExportFormat::ansi: return asAnsi(lines, false);
    case WallExportFormat::ansiUtf8: return asAnsi(lines, true);
    case WallExportFormat::json: return asJson(lines, page);
    case WallExportFormat::text: break;
  }
  return asText(lines);
}

std::string exportWall(WallExportFormat format, const WallPage& page) {
  const std::vector<std::string> wall = wallOnDisk();
  WallPage withOrigins = page;
  if (withOrigins.origins.empty()) withOrigins.origins = wallPageFor(page.bbsName, wall).origins;
  return exportWallLines(format, wall, withOrigins);
}

namespace {
// The format an EXPORT line names (its word is upper case, as the control
// file compares words); false with the reason when it names none.
bool exportFormat(const ExportLine& target, WallExportFormat& format, std::string& problem) {
  std::string word = target.format;
  for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (wallExportFormatFromName(word, format)) return true;
  problem = "unknown format " + target.format;
  return false;
}
}  // namespace

void writeWallExports(const std::vector<ExportLine>& targets, const std::vector<std::string>& lines,
                      const WallPage& page) {
  for (const ExportLine& target : targets) {
    WallExportFormat format = WallExportFormat::text;
    std::string problem;
    if (exportFormat(target, format, problem)) problem = writeExport(target.path, exportWallLines(format, lines, page));
    if (!problem.empty()) platformSysopReport("export of the wall to " + target.path + " failed: " + problem);
  }
}

std::string wallExportProblem(const ExportLine& target) {
  WallExportFormat format = WallExportFormat::text;
  std::string problem;
  if (!exportFormat(target, format, problem)) return problem;
  const std::string& path = target.path;
  if (path.empty() || path.back() == '/' || path.back() == '\\') return "no file name";
  const std::string host = dosAbsoluteHostPath(path);
  if (dosEntryKind(path) == DosEntryKind::other) return host + " is not a regular file";
  // The new page is made beside the old one and renamed over it.
  const std::string dir = dosAbsoluteDirectory(path);
  if (dosEntryKind(dir) == DosEntryKind::missing) return "no directory " + dir;
  // What a save would refuse, the check refuses too.
  std::string written;
  problem = exportTarget(path, written);
  return problem.empty() ? dosWriteProblem(dir) : problem;
}
