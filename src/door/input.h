#pragma once
// Keys from both sides: the caller's bytes through the port layer and the
// sysop's keyboard. The key wait is the door's heartbeat.
#include <cstdint>
#include <string>

bool doorReadRemoteKey(uint8_t& key);
void doorReadLocalKey(uint8_t& key);
void doorWaitKey(uint8_t& key);
void doorGetKey(uint8_t& key);
// A key for a line of text: DEL counts as backspace, and what cannot be
// text becomes "." (the Latin letters above 127 are kept when the control
// file's LETTERS asks for them).
void doorGetTextKey(uint8_t& key);
bool doorIsLatinLetter(uint8_t key);
void doorInputLine(std::string& line);
void doorTakeStacked(std::string& command);
// Opens the caller's port (door.comPort) at the given rate, through the
// FOSSIL driver or the built-in UART driver as the session asks; the port
// then counts as open. The ports' addresses must be set first.
void doorPortOpen(int32_t rate);
void doorPortShutdown();
