#pragma once
// The console's standard output and input: start-up messages, errors and the
// local log-on are written at the cursor of the local screen, and a typed
// line is read from the local keyboard with echo.
#include <string>
#include <string_view>

void conStdWrite(std::string_view text);
// Writes the text and a line end.
void conStdWriteLn(std::string_view text = {});
// Reads one typed line of at most maxLength characters, echoed at the cursor;
// Enter ends it and gives a line end, backspace removes the last character.
std::string conStdReadLn(std::size_t maxLength = 255);
