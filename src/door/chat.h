#pragma once
// The sysop's chat with the caller, in rows 19 to 24 of both screens.
#include <cstdint>

void doorChat();
void chatScroll(uint8_t wrapped);
void chatClearRows(uint8_t column, uint8_t firstRow, uint8_t lastRow);
