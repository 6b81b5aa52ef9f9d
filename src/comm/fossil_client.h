#pragma once
// The FOSSIL back end: calls to a resident FOSSIL driver through interrupt
// 14h, with the function in AH and the port in DX. Only the initialisation
// looks at an answer for success; every other call is made blindly.
#include <cstdint>

// FOSSIL port number for every call (COM1 is 0).
extern uint16_t fossilPort;

// The FOSSIL's answer in AX to a successful initialisation.
constexpr uint16_t fossilSignature = 0x1954;

// The rate and format byte for function 00h: the rate code in bits 7-5 and
// 8 data bits, no parity, 1 stop bit below.
uint8_t fossilRateByte(int32_t rate);

void fossilSetRate(int32_t rate);
void fossilSend(uint8_t ch);
// The next received character into ch (0 when none); true when one came.
bool fossilReceive(uint8_t& ch);
bool fossilCarrier();
// From one status call: room for another character to send, and carrier.
struct FossilSendState {
  bool room;
  bool carrier;
};
FossilSendState fossilSendState();
bool fossilCharWaiting();
bool fossilInit();
void fossilDeinit();
void fossilFlushOutput();
void fossilPurgeOutput();
void fossilPurgeInput();
