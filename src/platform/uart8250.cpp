#include "platform/uart8250.h"

#include "platform/line.h"

static_assert(int{lineCts} == int{uartMsrCts} && int{lineDsr} == int{uartMsrDsr} && int{lineRi} == int{uartMsrRi} &&
                  int{lineDcd} == int{uartMsrDcd},
              "a line keeps its modem inputs in the places MSR has them");

namespace {
// The pending sources as IER bits, so that one mask with IER says which of
// them ask.
uint8_t pendingBits(const UartSources& s) {
  return static_cast<uint8_t>((s.lineStatus ? uartIerLineStatus : 0) | (s.receivedData ? uartIerReceivedData : 0) |
                              (s.transmitterEmpty ? uartIerTransmitterEmpty : 0) |
                              (s.modemStatus ? uartIerModemStatus : 0));
}
}  // namespace

uint8_t uartIdentify(const UartSources& sources, uint8_t ier) { return uartIdentifyAsking(pendingBits(sources) & ier); }

Uart8250::Uart8250(uint16_t base, uint8_t irq, Line* line) : base_(base), irq_(irq), line_(line) {
  // Powered on with its cable in: the modem inputs are what they are, with
  // no change to report.
  sampleModemInputs(false);
  refreshStep();
}

void Uart8250::setLine(Line* line) {
  line_ = line;
  sampleModemInputs(true);
  updateOutput();
  refreshStep();
}

UartSources Uart8250::sources() const {
  UartSources s;
  s.lineStatus = (lsrBits_ & uartLsrErrorMask) != 0;
  s.receivedData = (lsrBits_ & uartLsrDataReady) != 0;
  s.transmitterEmpty = threPending_;
  s.modemStatus = (msrDelta_ & uartMsrDeltaMask) != 0;
  return s;
}

void Uart8250::lineError(uint8_t lsrBits) {
  lsrBits_ |= lsrBits & uartLsrErrorMask;
  updateOutput();
}

void Uart8250::applyFraming() {
  // A divisor of 0 stops the chip's clock; there is nothing to tell the line.
  const uint8_t lineControl = lcr_ & 0x3F;
  if (divisor_ == 0 || !line_) return;
  if (divisor_ == appliedDivisor_ && lineControl == appliedLineControl_) return;
  appliedDivisor_ = divisor_;
  appliedLineControl_ = lineControl;
  line_->setFraming(divisor_, lineControl);
}

void Uart8250::outputChanged(bool level) {
  output_ = level;
  platformIrqOutputChanged(irq_, level);
}
