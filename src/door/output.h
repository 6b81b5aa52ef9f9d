#pragma once
// The output path: every character the door shows goes to the caller (unless
// the session is local) and to the sysop's screen.
#include <cstdint>
#include <string>
#include <string_view>

#include "comm/port_layer.h"
#include "door/session.h"
#include "platform/setup/line_config.h"

// Carrier test, then every byte through the port layer.
void doorSendRemote(std::string_view text);
void doorWriteChar(uint8_t ch);
// A run of bytes written as doorWriteChar writes each (no carrier test, no
// length limit): how a screen file reaches the caller, a line at a time.
void doorWriteBytes(std::string_view bytes);
void doorWrite(std::string_view text);
void doorWriteLn(std::string_view text = {});
void doorClearScreen();
void doorClearEol();
[[noreturn]] void doorCarrierLost();
// A local session's key wait with no keyboard to wait on: a hang-up, told
// as the drop file's request for a local session when one asked for it.
[[noreturn]] void doorNoLocalKeyboard();
// The carrier as the door's waits test it: the port layer's, and the
// caller's line and the hang-up signals behind it (a port with no UART
// behind it shows a carrier for ever). Inline: the key wait asks on every
// pass.
inline bool doorCarrierPresent() { return comCarrier() && !platformCallerGone(door.comPort); }
std::string doorNumberText(int16_t number);
