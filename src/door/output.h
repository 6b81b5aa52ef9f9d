#pragma once
// The output path: every character the door shows goes to the caller (unless
// the session is local) and to the sysop's screen.
#include <cstdint>
#include <string>
#include <string_view>

// Carrier test, then every byte through the port layer.
void doorSendRemote(std::string_view text);
void doorWriteChar(uint8_t ch);
void doorWrite(std::string_view text);
void doorWriteLn(std::string_view text = {});
void doorClearScreen();
void doorClearEol();
[[noreturn]] void doorCarrierLost();
std::string doorNumberText(int16_t number);
