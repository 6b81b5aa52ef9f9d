#pragma once
// How the door words each reason the program ends: the line for a sysop
// who is not watching the local screen (standard error and the error log,
// through the platform's report, which puts the node in front), and what
// the local screen shows. Registered with the program end at start-up.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/program_end.h"

// The node the reports name: the session's, 1 until one is known.
uint8_t doorReportNode();

// The report's line: the reason as the door words it and, once the drop
// file has named one, the caller: "why (caller NAME)". "" for an end that
// tells nothing.
std::string doorEndReport(EndReason reason, std::string_view detail);

// The local screen's part: a hang-up, wherever it was noticed, shows
// "Carrier Dropped, returning to BBS." on its own line. The other reasons
// were shown where they were found (a configuration error, the local
// log-on's) or show nothing more (the time limit, the eject).
void doorShowEnd(EndReason reason, std::string_view detail);
