#pragma once
// The port layer: the one way to the caller's serial line, routed to the
// FOSSIL back end or the built-in UART driver.
#include <array>
#include <cstdint>

extern uint8_t comBackEnd;      // 0 FOSSIL, 1 built-in UART driver
extern uint8_t activePort;
extern bool comOpenOk;
extern uint16_t inBufferSize;
extern uint16_t outBufferSize;
extern bool fossilPreset;

void comInit();
void comSelectFossil();
void comSelectUart();
void comGetDefaultPorts(std::array<uint16_t, 4>& base, std::array<uint8_t, 4>& irq);
void comSetPorts(const std::array<uint16_t, 4>& base, const std::array<uint8_t, 4>& irq);
void comOpen(uint8_t port);
void comSetRate(int32_t rate);
void comSendChar(uint8_t ch);
uint8_t comReceiveChar();
bool comCarrier();
bool comCharWaiting();
void comDrainOutput();
void comClose(uint8_t port);
