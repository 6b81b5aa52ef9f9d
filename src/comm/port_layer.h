#pragma once
// The port layer: the one way to the caller's serial line, routed to the
// FOSSIL back end or the built-in UART driver.
#include <array>
#include <cstdint>

#include "comm/fossil_client.h"
#include "comm/port_wait.h"
#include "comm/uart_driver.h"
#include "platform/lines/line.h"
#include "platform/host/program_end.h"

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
[[gnu::always_inline]] inline void comSendChar(uint8_t ch);
uint8_t comReceiveChar();
// Inline: the key wait asks both on every pass.
inline bool comCarrier();
inline bool comCharWaiting();
void comDrainOutput();
void comClose(uint8_t port);

// The FOSSIL back end's send (out of line: it waits in status calls).
void comSendFossil(uint8_t ch);

inline void comSendChar(uint8_t ch) {
  // Sent from inside a stalled wait (the door's way out, say): the line
  // takes nothing, and waiting for it again would never end.
  if (comLineStalled()) return;
  // SIGHUP or SIGTERM: the carrier is as good as lost (and a port without
  // a UART behind it would never show it).
  if (platformHangupSignalled()) platformEnd(EndReason::carrierLost, 0);
  if (comBackEnd == comBackEndFossil) {
    comSendFossil(ch);
    return;
  }
  // Hardware flow control: each character waits for clear-to-send and for
  // the previous one to leave the holding register, for as long as the
  // caller is there; the wait's hook ends it on the door's other reasons.
  // The port, once: every store the chips make would have it read again.
  // The wait's progress is noted once it is over (uartWriteChar notes it
  // for every byte it queues).
  const uint8_t port = activePort;
  if (!uartClearToSend(port) || uartTransmitterBusy(port)) {
    do {
      if (!comCarrier()) platformEnd(EndReason::carrierLost, 0);
      comWaitPass();
    } while (!uartClearToSend(port) || uartTransmitterBusy(port));
    comWaitProgress();
  }
  uartWriteChar(port, ch);
}

inline bool comCarrier() { return comBackEnd == comBackEndFossil ? fossilCarrier() : uartCarrier(activePort); }

inline bool comCharWaiting() {
  return comBackEnd == comBackEndFossil ? fossilCharWaiting() : uartInputWaiting(activePort);
}
