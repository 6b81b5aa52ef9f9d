#include "wall/export_wall.h"

#include <array>
#include <vector>

#include "platform/text/cp437.h"
#include "platform/files/dos_file.h"
#include "wall/color_writer.h"
#include "wall/wall_file.h"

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
std::vector<WallLine> wallRuns() {
  DosFile f;
  std::string name;
  const uint16_t err = openWallFile(f, name);
  dosCheck(err, name);
  std::vector<WallLine> lines;
  int color = wallStartColor;
  for (int i = 0; i < wallLines; ++i) {
    std::string raw;
    dosCheck(f.readLine(raw), wallFileName);
    WallLine line;
    for (const CodedPiece& piece : splitColorCodes(raw)) {
      if (!piece.text.empty()) line.push_back(Run{piece.text, color});
      if (piece.colorAfter >= 0) color = piece.colorAfter;
    }
    lines.push_back(std::move(line));
  }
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

std::string asAnsi(const std::vector<WallLine>& lines) {
  std::string out;
  for (const WallLine& line : lines) {
    for (const Run& r : line) {
      out += "\x1b[0;";
      if (r.color >= 8) out += "1;";
      out += std::to_string(sgrFore[r.color % 8]) + "m" + cp437ToUtf8(r.text);
    }
    out += "\x1b[0m\n";
  }
  return out;
}

std::string asJson(const std::vector<WallLine>& lines) {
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
    out += "    {\"text\": \"" + jsonEscaped(text) + "\", \"runs\": [" + runs + "]}";
    out += i + 1 < lines.size() ? ",\n" : "\n";
  }
  out += "  ]\n}\n";
  return out;
}

std::string asHtml(const std::vector<WallLine>& lines) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Scrawlmark wall</title>\n<style>\n"
      "body { background: #000000; margin: 2em; }\n"
      ".wall { display: inline-block; background: #000000; color: #aaaaaa; padding: 1ch;"
      " font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", Consolas, monospace; font-size: 16px;"
      " line-height: 1.2; white-space: pre; width: 80ch; overflow: hidden; }\n";
  for (int c = 0; c < 16; ++c) out += ".c" + std::to_string(c) + " { color: " + pcRgb[c] + "; }\n";
  out += "</style>\n</head>\n<body>\n<div class=\"wall\">";
  for (const WallLine& line : lines) {
    out += "<div class=\"line\">";
    for (const Run& r : line) {
      out += "<span class=\"c" + std::to_string(r.color) + "\">" + htmlEscaped(cp437ToUtf8(r.text)) + "</span>";
    }
    out += "&#8203;</div>";
  }
  out += "</div>\n</body>\n</html>\n";
  return out;
}
}  // namespace

bool wallExportFormatFromName(std::string_view name, WallExportFormat& format) {
  struct Entry { const char* name; WallExportFormat format; };
  static constexpr Entry formats[] = {{"html", WallExportFormat::html},
                                      {"ansi", WallExportFormat::ansi},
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

std::string exportWall(WallExportFormat format) {
  const std::vector<WallLine> lines = wallRuns();
  switch (format) {
    case WallExportFormat::html: return asHtml(lines);
    case WallExportFormat::ansi: return asAnsi(lines);
    case WallExportFormat::json: return asJson(lines);
    case WallExportFormat::text: break;
  }
  return asText(lines);
}
