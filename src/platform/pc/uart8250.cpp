#include "platform/pc/uart8250.h"

#include "platform/lines/line.h"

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

void Uart8250::refreshStep() {
  const bool stepped = needsStep();
  sampleOnRead_ = !stepped && line_ && !line_->active();
  if (stepped) {
    // A chip that was left alone may have missed a change of its line.
    if (!(*stepMask_ & stepBit_)) *dueMask_ |= stepBit_;
    *stepMask_ |= stepBit_;
  } else {
    *stepMask_ = static_cast<uint8_t>(*stepMask_ & ~stepBit_);
  }
  refreshFast();
}

void Uart8250::refreshFast() {
  if (fast_ == nullptr) return;
  PortFastPath& fast = *fast_;
  // One chip at a time: a second one in the state waits until the first
  // leaves it.
  // Nor a chip whose registers would wrap past the last port.
  if (fast.fastAllowed && !fast.tracing && (*stepMask_ & stepBit_) && (fast.fastUart == nullptr || fast.fastUart == this) &&
      base_ <= 0x10000 - uartRegisterCount && fastState()) {
    fast.fastBase = base_;
    fast.fastUart = this;
    fast.fastBit = stepBit_;
  } else if (fast.fastUart == this) {
    fast.leaveFast();
  }
}

void Uart8250::setLine(Line* line) {
  if (line_ && lineInputHeld_) line_->holdInput(false);
  lineInputHeld_ = false;
  pace_.setGathering(false);
  line_ = line;
  stepSeen_ = false;
  *dueMask_ |= stepBit_;
  paceWaiting_ = false;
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
  notePending();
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

uint8_t Uart8250::readRegister(uint16_t port) {
  const bool dlab = (lcr_ & uartLcrDlab) != 0;
  uint8_t value = 0xFF;
  // Only a read that changes a pending source (clears one, or samples the
  // modem inputs of a chip the port accesses skipped) can change what the
  // chip asks for; the others leave its interrupt output as it is.
  bool changed = false;
  switch (static_cast<uint16_t>(port - base_)) {
    case uartRegData:
      if (dlab) {
        value = static_cast<uint8_t>(divisor_ & 0xFF);
      } else {
        value = rbr_;
        changed = (lsrBits_ & uartLsrDataReady) != 0;
        lsrBits_ = static_cast<uint8_t>(lsrBits_ & ~uartLsrDataReady);
        notePending();
        // The buffer is free for the line's next byte.
        if (changed) *dueMask_ |= stepBit_;
      }
      break;
    case uartRegIer:
      value = dlab ? static_cast<uint8_t>(divisor_ >> 8) : ier_;
      break;
    case uartRegIir:
      if (sampleIfSkipped()) updateOutput();
      value = identify();
      break;
    case uartRegLcr: value = lcr_; break;
    case uartRegMcr: value = mcr_; break;
    case uartRegLsr:
      value = lsr();
      changed = (lsrBits_ & uartLsrErrorMask) != 0;
      lsrBits_ = static_cast<uint8_t>(lsrBits_ & ~uartLsrErrorMask);
      notePending();
      break;
    case uartRegMsr:
      sampleIfSkipped();
      value = msr();
      changed = msrDelta_ != 0;
      msrDelta_ = 0;
      notePending();
      break;
    case uartRegScratch: value = scratch_; break;
    default: break;
  }
  if (changed) updateOutput();
  return value;
}

void Uart8250::writeRegister(uint16_t port, uint8_t value) {
  const bool dlab = (lcr_ & uartLcrDlab) != 0;
  // As for reads: only a write that changes a pending source, IER or OUT2
  // can change the interrupt output.
  bool changed = false;
  switch (static_cast<uint16_t>(port - base_)) {
    case uartRegData:
      if (dlab) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
      } else {
        loadHolding(value);
      }
      break;
    case uartRegIer:
      if (dlab) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8));
      } else {
        setIer(value);
      }
      break;
    case uartRegLcr:
      lcr_ = value;
      if (!(lcr_ & uartLcrDlab)) applyFraming();
      break;
    case uartRegMcr: {
      const uint8_t old = mcr_;
      mcr_ = value & 0x1F;
      outputGate_ = (mcr_ & uartMcrOut2) ? 0xFF : 0x00;
      if (((old ^ mcr_) & (uartMcrDtr | uartMcrRts)) && line_) {
        line_->setModemControl((mcr_ & uartMcrDtr) != 0, (mcr_ & uartMcrRts) != 0);
      }
      changed = true;
      break;
    }
    case uartRegScratch: scratch_ = value; break;
    default: break;  // IIR has no write side on this chip; LSR and MSR are for factory tests
  }
  if (changed) updateOutput();
  // The holding register, DTR: a step may have something to do.
  *dueMask_ |= stepBit_;
  refreshStep();
}

bool Uart8250::receiveDue() {
  // The character time follows the framing the driver programmed and what
  // the line says about its rate; worked out again only when they change.
  const bool paced = line_->receivePaced();
  const uint32_t floor = paced ? line_->receivePaceFloor() : 0;
  if (paced != pacePaced_ || divisor_ != paceDivisor_ || lcr_ != paceLineControl_ || floor != paceFloor_) {
    pacePaced_ = paced;
    paceDivisor_ = divisor_;
    paceLineControl_ = lcr_;
    paceFloor_ = floor;
    pace_.setCharacterTime(paced ? uartCharacterTimeNs(divisor_, lcr_, floor) : 0);
  }
  if (!pace_.paced()) return true;
  paceNowNs_ = platformSerialTimeNs();
  if (pace_.take(paceNowNs_)) return true;
  paceWaiting_ = true;
  return false;
}

void Uart8250::noteFlood(bool took) {
  // The time the pace was asked at in this step, if it was.
  const uint64_t now = paceNowNs_ != 0 ? paceNowNs_ : platformSerialTimeNs();
  if (took && pace_.paced() && (lineInputHeld_ || pace_.flooded(now))) {
    // More of the flood is let in when it has gathered.
    holdUntilNs_ = now + UartReceivePace::gatherNs;
    if (!lineInputHeld_) {
      line_->holdInput(true);
      pace_.setGathering(true);
    }
    lineInputHeld_ = true;
  } else if (lineInputHeld_ && !paceWaiting_ && (now >= holdUntilNs_ || !pace_.paced())) {
    // A gathering sleep passed and brought nothing: the flood is over, and
    // the next key comes at once again.
    lineInputHeld_ = false;
    line_->holdInput(false);
    pace_.setGathering(false);
  }
}

bool Uart8250::step() {
  const bool lineAsSeen = lineAsLastSeen();
  bool moved = false;
  if (thrFull_) {
    // With nothing connected the byte still shifts out, into nowhere.
    if (line_) {
      transmit();
    } else {
      thrFull_ = false;
      threPending_ = true;
      notePending();
    }
    moved = true;
  }
  if (lineAsSeen && line_->changes() == seenChanges_) {
    // Only the holding register moved (pump steps an unchanged line for
    // nothing else): the receive side and the modem inputs are as the last
    // step left them.
    updateOutput();
    refreshStep();
    return moved;
  }
  return stepLine(moved);
}

bool Uart8250::stepLine(bool moved) {
  // The far side passes data only to a terminal that has raised DTR, as a
  // modem does; so a chip nobody drives leaves the line to the FOSSIL.
  paceWaiting_ = false;
  paceNowNs_ = 0;
  bool took = false;
  if (!(lsrBits_ & uartLsrDataReady) && (mcr_ & uartMcrDtr) && line_ && line_->inputReady() && receiveDue()) {
    rbr_ = line_->takeInput();
    lsrBits_ |= uartLsrDataReady;
    notePending();
    moved = took = true;
  }
  if ((took && pace_.paced()) || paceWaiting_ || lineInputHeld_) noteFlood(took);
  const uint8_t deltaBefore = msrDelta_;
  sampleModemInputs(true);
  // The interrupt output follows the sources; a step that changed none of
  // them leaves it as it is.
  if (moved || msrDelta_ != deltaBefore) updateOutput();
  refreshStep();
  stepSeen_ = line_ != nullptr;
  if (line_) seenChanges_ = line_->changes();
  seenTaking_ = !(lsrBits_ & uartLsrDataReady) && (mcr_ & uartMcrDtr);
  seenHangup_ = platformHangupSignalled();
  refreshFast();
  return moved;
}
