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
void doorPortShutdown();
