#pragma once
// The 8250/16450 UART, register by register, with its line on the far side.
// Transmission takes one step of the machine: a byte written to the holding
// register reaches the line at the next tick, which then raises the
// transmitter interrupt again. The chip takes the line's next byte only
// when its receive buffer has been read, only while DTR is up, and no
// faster than its line's rate allows (uart_receive_pace.h).
#include <array>
#include <cassert>
#include <cstdint>

#include "platform/lines/line.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/port_device.h"
#include "platform/pc/uart_receive_pace.h"
#include "platform/lines/uart_registers.h"

struct PortFastPath;

// The conditions that can ask for an interrupt.
struct UartSources {
  bool lineStatus = false;        // an error or break bit in LSR
  bool receivedData = false;      // LSR data ready
  bool transmitterEmpty = false;  // holding register emptied since last identified
  bool modemStatus = false;       // a delta bit in MSR
};

// The identification of the highest-ranked source that asks, given the
// sources that are pending and enabled as IER bits: line status first, then
// received data, the transmitter and modem status; 01h for none. This is
// the one place where the chip decides what it reports.
constexpr uint8_t uartIdentifyAsking(uint8_t asking) {
  if (asking & uartIerLineStatus) return uartIirLineStatus;
  if (asking & uartIerReceivedData) return uartIirReceivedData;
  if (asking & uartIerTransmitterEmpty) return uartIirTransmitterEmpty;
  if (asking & uartIerModemStatus) return uartIirModemStatus;
  return uartIirNoInterrupt;
}

// The same answer for every set of sources (a byte, of which only the four
// IER bits count), worked out once from it: the chip asks on every read of
// IIR.
inline constexpr std::array<uint8_t, 256> uartIdentification = [] {
  std::array<uint8_t, 256> table{};
  for (unsigned asking = 0; asking < table.size(); ++asking) {
    table[asking] = uartIdentifyAsking(static_cast<uint8_t>(asking));
  }
  return table;
}();

// The interrupt identification register: the highest-priority source that
// is both pending and enabled in IER, or 01h (none).
uint8_t uartIdentify(const UartSources& sources, uint8_t ier);

class Uart8250 final : public PortDevice {
 public:
  Uart8250(uint16_t base, uint8_t irq, Line* line);

  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  // One step of the chip against its line: the holding register's byte goes
  // out, the next received byte comes in when the buffer is free, and the
  // modem inputs are sampled. Returns whether a byte moved. With no byte to
  // send, a line that has not changed since the last step (Line::changes),
  // the receive side as it was and no new hang-up signal, a step would find
  // what the last one found, and is not taken.
  bool pump();
  // The step when all it has to do is send the holding register's byte to
  // a line that has not changed since the last step (taken as the full step
  // would take it); false, and nothing done, for any other step.
  bool stepSendOnly();
  // Whether a port access needs to pump this chip: it has a byte to send,
  // or a line that is in use, or it could raise a modem-status interrupt.
  // Otherwise its line is one nobody has raised DTR on yet (an unused
  // port's): it takes no bytes, and the chip samples its modem inputs when
  // MSR or IIR is read and when the platform services the lines. A card
  // with no cable reads them as all low. Every port access steps the
  // machine, so this keeps the unused chips out of the busiest path.
  bool needsStep() const {
    if (thrFull_) return true;
    if (!line_) return msrState_ != 0;
    return line_->active() || ((mcr_ & uartMcrOut2) && (ier_ & uartIerModemStatus));
  }
  void setLine(Line* line);
  // The machine keeps one bit per chip that says whether port accesses must
  // step it (needsStep), so that the busiest path looks at no other chip;
  // the chip keeps its bit up to date after every change that can alter
  // the answer. A second bit says that its next step may have something to
  // do (stepDue): the chip sets it when it gets a byte to send, when a
  // register access changes whether it takes input, and when it starts
  // being stepped; the machine sets it for every stepped chip when a line
  // changed or a hang-up signal came. A delivery point with no bit set has
  // no step to take, which is what most of them are. A chip on its own
  // keeps the bits to itself. The index is the chip's place in the machine
  // (COM1 = 0).
  void joinMachine(uint8_t* stepMask, uint8_t* dueMask, IrqWire* wire, uint8_t index, PortFastPath* fast) {
    stepMask_ = stepMask;
    dueMask_ = dueMask;
    wire_ = wire;
    fast_ = fast;
    stepBit_ = static_cast<uint8_t>(1u << index);
    machineIndex_ = static_cast<int8_t>(index);
    *dueMask_ |= stepBit_;
    refreshStep();
  }
  // Out of line: a change of what needs a step is rare, and the register
  // accesses that may make one stay short without it.
  void refreshStep();
  // The fast state: the chip's interrupt output reaches the bus (OUT2), its
  // last step saw its line (in use) as it is, with nothing held back for
  // the pace or a flood (lineAsLastSeen), the divisor latch is closed,
  // and no source is pending but the transmitter's. While the machine's
  // lines and the hang-up signal stay as they were, a step then has nothing
  // to do but send the holding register's byte, and the registers a driver
  // uses for every byte answer without looking at anything else. The
  // machine keeps one chip that is in it in its fast path record, and its
  // port accesses take the short way (pc_hardware.h); whatever ends the
  // state (a received byte, a line error, a modem input that moved, the
  // divisor latch, tracing) takes the chip out of the record at once.
  bool fastState() const {
    const bool taking = !(lsrBits_ & uartLsrDataReady) && (mcr_ & uartMcrDtr);
    return (mcr_ & uartMcrOut2) && line_ && line_->active() && wire_ && stepSeen_ && !paceWaiting_ &&
           !lineInputHeld_ && !sampleOnRead_ && !(lcr_ & uartLcrDlab) && (pending_ & ~uartIerTransmitterEmpty) == 0 &&
           taking == seenTaking_;
  }
  // Puts the chip into the machine's record, or takes it out, as the
  // state and the other chips now say.
  void refreshFast();
  // The register accesses of the fast state (reg: the offset from the
  // base); the others go the whole way.
  [[gnu::always_inline]] uint8_t fastIn(uint32_t reg) {
    switch (reg) {
      case uartRegIer: return ier_;
      case uartRegIir: return identify();
      case uartRegLsr: return lsr();  // no error bits to clear
      case uartRegMsr: return msrState_;  // no delta bits to clear
      default: return readRegister(static_cast<uint16_t>(base_ + reg));
    }
  }
  [[gnu::always_inline]] void fastOut(uint32_t reg, uint8_t value) {
    switch (reg) {
      // sendLater, for a chip that port accesses step already (the fast
      // state has it so).
      case uartRegData:
        loadHolding(value);
        *dueMask_ |= stepBit_;
        return;
      case uartRegIer: writeIer(value); return;
      default: writeRegister(static_cast<uint16_t>(base_ + reg), value); return;
    }
  }
  // The step at a delivery point in the fast state, when the chip is due:
  // what pump() does there, without asking what the state answers.
  void fastPump();
  // Whether the step just taken left something for the next one: a byte
  // to send, or input on the line that the chip would take and has not.
  bool stepDue() const {
    return thrFull_ || (line_ && !(lsrBits_ & uartLsrDataReady) && (mcr_ & uartMcrDtr) && line_->inputReady());
  }

  uint16_t base() const { return base_; }
  Line* line() const { return line_; }
  uint8_t irq() const { return irq_; }
  bool interruptOutput() const { return output_; }
  UartSources sources() const;

  // Register contents without the side effects of reading them.
  uint8_t ier() const { return ier_; }
  uint8_t lcr() const { return lcr_; }
  uint8_t mcr() const { return mcr_; }
  uint8_t lsr() const;
  uint8_t msr() const { return static_cast<uint8_t>(msrState_ | msrDelta_); }
  uint16_t divisor() const { return divisor_; }

  // A line error or break reported by the far side (LSR bits 1-4).
  void lineError(uint8_t lsrBits);

  // Whether the chip holds back a byte its line has because the pace does
  // not allow it yet, and in how many nanoseconds it will.
  bool receiveHeldBack() const { return paceWaiting_; }
  // Whether it has asked its line not to wake the door for more input
  // while a flood is let in at the pace (see noteFlood).
  bool lineInputHeld() const { return lineInputHeld_; }
  uint64_t receiveDueInNs(uint64_t nowNs) const { return pace_.untilNext(nowNs); }
  // In how many nanoseconds the chip wants to be looked at again for what
  // its line holds: the characters held back have gathered, or a flood's
  // hold on the line is up; UINT64_MAX when neither.
  uint64_t receiveLookInNs(uint64_t nowNs) const {
    if (paceWaiting_) return pace_.untilGathered(nowNs, UartReceivePace::gatherNs);
    if (lineInputHeld_) return holdUntilNs_ > nowNs ? holdUntilNs_ - nowNs : 0;
    return UINT64_MAX;
  }

 private:
  // sources() as IER bits, straight from the registers.
  uint8_t computePendingBits() const {
    static_assert(static_cast<int>(uartLsrDataReady) == static_cast<int>(uartIerReceivedData),
                  "data ready is bit 0 of both registers");
    uint8_t bits = lsrBits_ & uartLsrDataReady;
    if (lsrBits_ & uartLsrErrorMask) bits |= uartIerLineStatus;
    if (threPending_) bits |= uartIerTransmitterEmpty;
    if (msrDelta_ & uartMsrDeltaMask) bits |= uartIerModemStatus;
    return bits;
  }
  // The same, kept up to date: every access asks, and the sources change
  // far less often. Whatever changes LSR's data ready or error bits, the
  // transmitter's pending interrupt or MSR's delta bits calls
  // notePending() after it (a build with assertions checks that none
  // forgot).
  uint8_t pendingBits() const {
    assert(pending_ == computePendingBits());
    return pending_;
  }
  void notePending() {
    pending_ = computePendingBits();
    refreshFast();
  }
  // The transmitter's source alone changes: its bit, without the others.
  void noteTransmitter(bool pending) {
    threPending_ = pending;
    pending_ = static_cast<uint8_t>(pending ? (pending_ | uartIerTransmitterEmpty) : (pending_ & ~uartIerTransmitterEmpty));
  }
  void sampleModemInputs(bool asDelta) {
    // The line keeps its modem inputs where MSR shows them.
    const uint8_t state = line_ ? line_->modemInputs() : 0;
    if (asDelta && state != msrState_) {
      // Each delta bit sits four places below its input; ring indicator
      // reports only its trailing edge.
      const uint8_t changed = state ^ msrState_;
      const uint8_t edges = static_cast<uint8_t>((changed & (uartMsrCts | uartMsrDsr | uartMsrDcd)) |
                                                 (changed & msrState_ & uartMsrRi));
      msrDelta_ |= static_cast<uint8_t>(edges >> 4);
      notePending();
    }
    msrState_ = state;
  }
  // Returns whether it found a change.
  bool sampleIfSkipped();
  // Register accesses with all their effects, and the step itself.
  uint8_t readRegister(uint16_t port);
  void writeRegister(uint16_t port, uint8_t value);
  bool step();
  // The part of a step after the holding register: the receive side and
  // the modem inputs.
  bool stepLine(bool moved);
  // Whether a step would see what the last one saw, but for the holding
  // register (a byte held back by the pace may be due by now, a flood's
  // hold on the line up).
  bool lineAsLastSeen() const {
    const bool taking = !(lsrBits_ & uartLsrDataReady) && (mcr_ & uartMcrDtr);
    return line_ && stepSeen_ && !paceWaiting_ && !lineInputHeld_ && line_->changes() == seenChanges_ &&
           taking == seenTaking_ && platformHangupSignalled() == seenHangup_;
  }
  void transmit() {
    line_->send(thr_);
    thrFull_ = false;
    noteTransmitter(true);
  }
  // Whether the pace lets the line's next byte in now (it has one, and the
  // receive buffer is free); sets paceWaiting_ when it does not.
  bool receiveDue();
  // Inside a flood (the pace's allowance used up) the line need not wake a
  // waiting door for every piece that arrives: the door wakes when the
  // pace has gathered several characters (platformHardwareDueNs) and the
  // line's service then reads what came. Outside one it does, so that a
  // lone key comes at once.
  void noteFlood(bool took);
  void applyFraming();
  void updateOutput() {
    // OUT2 gates the chip's interrupt output onto the bus. The chip asks
    // whenever an enabled source is pending (which one, IIR tells).
    const bool level = (pendingBits() & ier_ & outputGate_) != 0;
    if (level != output_) outputChanged(level);
  }
  void outputChanged(bool level) {
    output_ = level;
    if (wire_) {
      wire_->driveChip(stepBit_, level);
    } else {
      platformIrqOutputChanged(irq_, machineIndex_, level);
    }
  }
  // The holding register takes a byte to send.
  void loadHolding(uint8_t value) {
    thr_ = value;
    thrFull_ = true;
    if (threPending_) {
      noteTransmitter(false);
      updateOutput();
    }
  }
  void setIer(uint8_t value) {
    const uint8_t old = ier_;
    ier_ = value & 0x0F;
    // Enabling the transmitter interrupt with the holding register empty
    // raises it at once; drivers rely on this to start sending.
    if (!(old & uartIerTransmitterEmpty) && (ier_ & uartIerTransmitterEmpty) && !thrFull_ && !threPending_) {
      noteTransmitter(true);
    }
    updateOutput();
  }
  // The holding register as a driver writes it: a byte to send.
  void sendLater(uint8_t value) {
    loadHolding(value);
    *stepMask_ |= stepBit_;
    *dueMask_ |= stepBit_;
  }
  void writeIer(uint8_t value) {
    const uint8_t before = ier_;
    setIer(value);
    // Only the modem status interrupt's bit bears on whether port
    // accesses step the chip (needsStep).
    if ((before ^ ier_) & uartIerModemStatus) refreshStep();
  }
  // IIR's value; identifying the transmitter interrupt is what clears it.
  uint8_t identify() {
    const uint8_t value = uartIdentification[pendingBits() & ier_];
    if (value == uartIirTransmitterEmpty) {
      noteTransmitter(false);
      updateOutput();
    }
    return value;
  }

  uint16_t base_;
  uint8_t irq_;
  Line* line_;
  uint8_t rbr_ = 0;
  uint8_t thr_ = 0;
  bool thrFull_ = false;
  bool threPending_ = false;
  uint8_t ier_ = 0;
  uint8_t lcr_ = 0;
  uint8_t mcr_ = 0;
  uint8_t outputGate_ = 0;  // FFh while OUT2 is set, for updateOutput
  uint8_t lsrBits_ = 0;  // data ready and the error bits; THRE is derived
  uint8_t msrState_ = 0;
  uint8_t msrDelta_ = 0;
  uint8_t pending_ = 0;  // pendingBits()
  uint8_t scratch_ = 0;
  uint16_t divisor_ = 0;
  uint16_t appliedDivisor_ = 0;
  uint8_t appliedLineControl_ = 0;
  bool output_ = false;
  uint8_t ownStepMask_ = 0;
  uint8_t* stepMask_ = &ownStepMask_;
  uint8_t ownDueMask_ = 0;
  uint8_t* dueMask_ = &ownDueMask_;
  uint8_t stepBit_ = 1;
  int8_t machineIndex_ = -1;
  IrqWire* wire_ = nullptr;  // the machine's line, once the chip is in it
  PortFastPath* fast_ = nullptr;  // and the machine's fast path record
  // Its line is not in use and port accesses do not step it: its modem
  // inputs are sampled when MSR or IIR is read (sampleIfSkipped). Kept by
  // refreshStep; a line put in use since makes it true for nothing, and
  // the full read then finds there is nothing to sample.
  bool sampleOnRead_ = false;
  // What the last step saw (pump).
  bool stepSeen_ = false;
  bool seenTaking_ = false;
  bool seenHangup_ = false;
  bool paceWaiting_ = false;  // and whether the pace held a byte back
  bool lineInputHeld_ = false;
  uint64_t holdUntilNs_ = 0;
  uint64_t paceNowNs_ = 0;  // when this step asked the pace (0: it did not)
  uint32_t seenChanges_ = 0;
  // Reception's pace, and the framing its character time was worked out
  // for (after the registers and what every step reads, which stay
  // together at the front).
  UartReceivePace pace_;
  uint16_t paceDivisor_ = 0;
  uint8_t paceLineControl_ = 0;
  uint32_t paceFloor_ = 0;
  bool pacePaced_ = false;
};

// The common register accesses and the test whether a step has anything to
// do are inline: the machine makes them on every port access, and most of
// them are a few comparisons.

inline uint8_t Uart8250::lsr() const {
  uint8_t value = lsrBits_;
  // The shift register empties together with the holding register here.
  if (!thrFull_) value |= uartLsrThrEmpty | uartLsrTransmitterEmpty;
  return value;
}

inline uint8_t Uart8250::in(uint16_t port) {
  // The reads with no side effect to take care of; the others, and the
  // divisor latch, go the whole way.
  if (!(lcr_ & uartLcrDlab)) {
    switch (static_cast<uint16_t>(port - base_)) {
      case uartRegIer: return ier_;
      case uartRegIir:
        // Unless there are modem inputs to sample first (sampleIfSkipped).
        if (!sampleOnRead_) return identify();
        break;
      case uartRegLsr:
        if (!(lsrBits_ & uartLsrErrorMask)) return lsr();
        break;
      case uartRegMsr:
        if (msrDelta_ == 0 && !sampleOnRead_) return msrState_;
        break;
      default: break;
    }
  }
  return readRegister(port);
}

inline void Uart8250::out(uint16_t port, uint8_t value) {
  // The holding register and IER, as a driver writes them for every byte;
  // the others, and the divisor latch, go the whole way.
  if (!(lcr_ & uartLcrDlab)) {
    switch (static_cast<uint16_t>(port - base_)) {
      case uartRegData: sendLater(value); return;
      case uartRegIer: writeIer(value); return;
      default: break;
    }
  }
  writeRegister(port, value);
}

inline bool Uart8250::pump() {
  // A card with no cable and nothing to send has no step to make: its modem
  // inputs read as all low already, and nothing else changes. Nor does a
  // step that would see what the last one saw: no byte to send, the
  // receive side as it was, no change on the line.
  if (thrFull_) return step();
  if (!line_) return msrState_ != 0 && step();
  const bool taking = !(lsrBits_ & uartLsrDataReady) && (mcr_ & uartMcrDtr);
  // A byte held back by the pace may be due by now, or a flood's hold on
  // the line up, with nothing changed.
  if (stepSeen_ && !paceWaiting_ && !lineInputHeld_ && line_->changes() == seenChanges_ &&
      taking == seenTaking_ && platformHangupSignalled() == seenHangup_) {
    return false;
  }
  return step();
}

inline bool Uart8250::sampleIfSkipped() {
  // Port accesses leave a chip with an unused line alone (needsStep); what
  // its modem inputs did meanwhile is seen when it is asked.
  if (!line_ || line_->active() || needsStep()) return false;
  const uint8_t deltaBefore = msrDelta_;
  sampleModemInputs(true);
  return msrDelta_ != deltaBefore;
}

// The port accesses are inline in pc_hardware.h and call the chip, so the
// two headers are read together whichever comes first.
#include "platform/pc/pc_hardware.h"

inline void Uart8250::fastPump() {
  // With nothing to send, the step would find what the last one found.
  if (!thrFull_) return;
  transmit();
  if (line_->changes() != seenChanges_) {
    // Sending it changed the line: the rest of the step as the full step
    // takes it.
    stepLine(true);
    if (stepDue()) *dueMask_ |= stepBit_;
    return;
  }
  // The line in use keeps the chip stepped: nothing to refresh.
  updateOutput();
}

inline bool Uart8250::stepSendOnly() {
  if (!thrFull_ || !lineAsLastSeen()) return false;
  transmit();
  if (line_->changes() != seenChanges_) {
    // Sending it changed the line (its buffer went out): the rest of the
    // step looks at the line as the full step does.
    stepLine(true);
    return true;
  }
  updateOutput();
  refreshStep();
  return true;
}
