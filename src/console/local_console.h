#pragma once
// The console's standard output and input: start-up messages, errors and the
// local log-on are written at the cursor of the local screen, and a typed
// line is read from the local keyboard with echo.
#include <cstdint>
#include <string>
#include <string_view>

void conStdWrite(std::string_view text);
// Writes the text and a line end.
void conStdWriteLn(std::string_view text = {});
// Reads one typed line of at most maxLength characters, echoed at the cursor;
// Enter ends it and gives a line end, backspace removes the last character.
// Reads one line from the local keyboard. The wait is not for ever: SIGHUP
// or SIGTERM, a keyboard that is not there or goes away (no sysop's
// terminal), or the deadline (platformClock()'s monotonic milliseconds, 0
// for none) end the program with exit code 0, as a lost carrier does.
std::string conStdReadLn(std::size_t maxLength = 255, uint64_t deadlineMs = 0);
