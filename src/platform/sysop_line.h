#pragma once
// One line for the sysop on standard error ("scrawlmark: node N: ..."),
// where BBS software that runs its doors headless collects what they say.
// Writing never waits: a line that a full pipe or a stalled terminal will
// not take at once is dropped. Nothing is written while standard error is
// the caller's line or the terminal the sysop's screen is drawn on.
#include <string_view>

void platformSysopLine(int nodeNumber, std::string_view message);
