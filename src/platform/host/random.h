#pragma once
// Pseudo-random numbers, seeded from the time of day (hundredths included)
// before each draw.
#include <cstdint>

// Seeds the generator from the clock's time of day.
void platformRandomize();
// A number from 0 to range - 1, each with the same chance (0 when range is 0).
uint16_t platformRandom(uint16_t range);
