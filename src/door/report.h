#pragma once
// Why the session ends, for a sysop who is not watching the local screen
// (standard error and the error log, through the platform's report).
#include <cstdint>
#include <string_view>

// The node the reports name: the session's, 1 until one is known.
uint8_t doorReportNode();

// Reports that the session ends, naming the caller: "why, NAME".
void doorReportEnd(std::string_view why);
