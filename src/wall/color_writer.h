#pragma once
// Texts with in-line colour codes: a grave accent and one character naming a
// foreground colour.
#include <string_view>

void writeCoded(std::string_view text);
void writeCodedLine(std::string_view text);

// The colour number of a code character, or -1 when it is none.
int colorCodeNumber(char code);
// The code character of a colour number 1-15.
char colorCodeChar(int number);
