#pragma once
// The sysop's function keys, caught in the local key read.
#include <cstdint>

void doorSysopKey(uint8_t& key);
void doorSysopFunction(uint8_t& key, uint8_t function);
