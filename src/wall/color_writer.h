#pragma once
// Texts with in-line colour codes: a grave accent and one character naming a
// foreground colour.
#include <string>
#include <string_view>
#include <vector>

void writeCoded(std::string_view text);
void writeCodedLine(std::string_view text);

// A coded text cut at its codes: each piece is plain text followed by the
// colour its code sets (-1 for the last piece, which no code follows). A
// grave accent that names no colour stays in the text with the character
// after it.
struct CodedPiece {
  std::string text;
  int colorAfter;
};
std::vector<CodedPiece> splitColorCodes(std::string_view text);

// The colour number of a code character, or -1 when it is none.
int colorCodeNumber(char code);
// The code character of a colour number 1-15.
char colorCodeChar(int number);
