#pragma once
// Sections of a screen file: every line starts with its section's marker
// character, which is not shown; the rest of the line (escape sequences and
// line end included) is sent as it stands.
#include <string>
#include <string_view>

// The door's screen file.
constexpr const char* screenFileName = "ansi.dat";

void showSection(char sectionChar, std::string_view fileName);
bool fileExists(std::string_view name);
// The file showSection would open for the name and the caller's graphics
// mode; empty when none of the candidates exists.
std::string screenFileChoice(std::string_view fileName, int graphicsMode);
