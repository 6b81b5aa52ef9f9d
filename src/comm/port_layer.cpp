#include "comm/port_layer.h"

#include "comm/fossil_client.h"
#include "comm/port_wait.h"
#include "comm/uart_driver.h"
#include "platform/lines/line.h"
#include "platform/setup/line_config.h"
#include "platform/pc/pc_hardware.h"
#include "platform/host/program_end.h"

uint8_t comBackEnd = 1;
uint8_t activePort = 1;
bool comOpenOk = false;
uint16_t inBufferSize = 2048;
uint16_t outBufferSize = 2048;
bool fossilPreset = false;

namespace {
constexpr int32_t ringSize = 2048;

bool usingFossil() { return comBackEnd == comBackEndFossil; }
}  // namespace

void comInit() {
  comBackEnd = 1;
  activePort = 1;
  comOpenOk = false;
  inBufferSize = ringSize;
  outBufferSize = ringSize;
  fossilPreset = false;
}

void comSelectFossil() { comBackEnd = 0; }
void comSelectUart() { comBackEnd = 1; }

void comGetDefaultPorts(std::array<uint16_t, 4>& base, std::array<uint8_t, 4>& irq) {
  base = defaultUartBase;
  irq = defaultUartIrq;
}

void comSetPorts(const std::array<uint16_t, 4>& base, const std::array<uint8_t, 4>& irq) {
  uartBase = base;
  uartIrq = irq;
  // The emulated PC has its cards where the configuration says they are.
  platformPlaceSerialPorts(base, irq);
}

void comOpen(uint8_t port) {
  activePort = port;
  if (usingFossil()) {
    fossilPort = static_cast<uint16_t>(port - 1);
    if (fossilPreset) {
      // The BBS set the FOSSIL up; use it as it is.
      fossilPurgeOutput();
      fossilPurgeInput();
      comOpenOk = true;
    } else {
      fossilDeinit();
      comOpenOk = fossilInit();
    }
    return;
  }
  // At most one port is open at a time.
  uartCloseAll();
  comOpenOk = uartOpen(port, inBufferSize, outBufferSize);
  platformLineInUse(port);
}

void comSetRate(int32_t rate) {
  if (usingFossil()) {
    if (!fossilPreset) fossilSetRate(rate);
    return;
  }
  uartSetLine(activePort, rate, 8, 'N', 1);
}

void comSendFossil(uint8_t ch) {
  // The driver's transmit call waits for room by itself, watching nothing
  // else; the wait for room is made here, where the door is watched, and a
  // carrier gone ends the door as it does with the built-in driver.
  for (FossilSendState s = fossilSendState(); !s.room || !s.carrier; s = fossilSendState()) {
    if (!s.carrier) platformEnd(EndReason::carrierLost, 0);
    comWaitPass();
  }
  comWaitProgress();
  fossilSend(ch);
}

uint8_t comReceiveChar() {
  if (usingFossil()) {
    uint8_t ch = 0;
    fossilReceive(ch);
    return ch;
  }
  return uartReadChar(activePort);
}

void comDrainOutput() {
  // An end that came from inside a stalled wait does not wait on the line
  // again; what the line's buffer holds still gets its chance below.
  const bool stalled = comLineStalled();
  if (stalled) platformLinesGiveUpDrains();
  if (usingFossil()) {
    if (!stalled) fossilFlushOutput();
    return;
  }
  if (!stalled) uartDrainOutput(activePort);
  // What the UART has sent waits in the line's buffer; see it out.
  platformLinesDrain();
}

void comClose(uint8_t port) {
  if (usingFossil()) {
    fossilDeinit();
    return;
  }
  uartClose(port);
}
