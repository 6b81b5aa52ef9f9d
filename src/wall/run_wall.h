#pragma once
// One caller's visit of the wall.
#include <cstdint>

void runWall();
void showExitScreen();
// The colour-code character drawn for an edit attempt (colours 1 to 15,
// each with the same chance).
char drawColorChar();
