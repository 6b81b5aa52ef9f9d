#pragma once
// The sysop's status row (row 25): caller, program and node, and the time
// left, which is also where the time limit is enforced.
#include <cstdint>

void doorElapsed(int32_t nowHour, int32_t nowMin, int32_t nowSec, int32_t startHour, int32_t startMin,
                 int32_t startSec, uint16_t& hours, uint16_t& minutes, uint16_t& seconds);
int16_t doorTimeLeft();
void doorToggleHelp();
void doorUpdateStatus();
void doorEject();
