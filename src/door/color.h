#pragma once
// Colours by PC number (foregrounds 0-31 with bright and blink, backgrounds
// 0-7) on both screens: SGR sequences for the caller, the text attribute for
// the sysop's screen. Only what changed is sent.
#include <cstdint>

void localSetFore(uint8_t color);
void localSetBack(uint8_t color);
void doorSetFore(uint8_t color);
void doorSetBack(uint8_t color);
void doorSetColor(uint8_t fore, uint8_t back);
void doorGotoXY(uint16_t column, uint16_t row);
