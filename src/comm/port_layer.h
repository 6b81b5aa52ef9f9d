#pragma once
// The port layer: the one way to the caller's serial line, routed to the
// FOSSIL back end or the built-in UART driver.
#include <array>
#include <cstdint>

#include "comm/fossil_client.h"
#include "comm/uart_driver.h"
#include "platform/program_end.h"

extern uint8_t comBackEnd;      // 0 FOSSIL, 1 built-in UART driver
constexpr uint8_t comBackEndFossil = 0;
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
// Inline: the output path calls it for every byte.
inline void comSendChar(uint8_t ch);
uint8_t comReceiveChar();
bool comCarrier();
bool comCharWaiting();
void comDrainOutput();
void comClose(uint8_t port);

inline void comSendChar(uint8_t ch) {
  if (comBackEnd == comBackEndFossil) {
    fossilSend(ch);
    return;
  }
  // Hardware flow control: each character waits for clear-to-send and for
  // the previous one to leave the holding register, for as long as the
  // caller is there.
  while (!uartClearToSend(activePort) || uartTransmitterBusy(activePort)) {
    if (!comCarrier()) platformHalt(0);
    platformServiceHardware();
  }
  uartWriteChar(activePort, ch);
}
