#pragma once
// The PC's serial hardware as the door's drivers see it: an I/O-port bus of
// 8-bit registers at 16-bit addresses, the processor's interrupt flag, the
// interrupt vector table, two cascaded 8259 interrupt controllers and the
// 8250 UARTs of COM1 to COM4.
//
// Hardware interrupts are delivered synchronously, at defined points: when
// interrupts become enabled, on a port access made while they are enabled,
// and when the platform services the lines while the door idles. A
// delivered interrupt runs its vector with interrupts disabled, as the
// processor does, and they are enabled again when the vector returns.
#include <array>
#include <cstdint>
#include <csignal>
#include <string>
#include <vector>

#include "platform/lines/line.h"
#include "platform/pc/port_device.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"

class Line;

// An interrupt vector: what the processor calls for one interrupt number.
using InterruptVector = void (*)();

inline uint8_t platformPortIn(uint16_t port);
inline void platformPortOut(uint16_t port, uint8_t value);

// Inline below: a driver disables and enables interrupts for every byte.
inline void platformDisableInterrupts();
inline void platformEnableInterrupts();
inline bool platformInterruptsEnabled();

InterruptVector platformGetIntVec(uint8_t number);
void platformSetIntVec(uint8_t number, InterruptVector vector);

// One pass of a driver's busy wait: lets the chips move data between their
// registers and their lines and delivers what is pending. A wait that makes
// no progress for a while gives the processor back (platformIdle) so that
// a door waiting on the hardware costs next to no CPU.
void platformServiceHardware();

// Moves data between the chips and their lines and delivers pending
// interrupts, when interrupts are enabled. Returns whether a byte moved.
// The lines call it after taking input in.
bool platformHardwareTick();

// Runs the hardware until no byte moves any more (bounded), so that what a
// driver queued has reached its line before the lines are flushed.
void platformHardwareSettle();

// Nanoseconds until a chip lets in a byte that its line holds but the
// chip's receive pace holds back; UINT64_MAX when none is held back.
uint64_t platformHardwareDueNs();
// Nanoseconds until a chip wants to be looked at for bytes that its line
// holds or will read; UINT64_MAX when none does. A wait for input ends by
// then: the bytes are already here, or the line does not wake the wait for
// them (a flood). Bytes that arrive back to back (a flood, a paste past the
// first 16) are let in together, every UartReceivePace::gatherNs or so
// (less on a fast line, where the pace's allowance would fill sooner), so
// that each is taken at most 4 ms after it is due, the wake-up included,
// and the door wakes a few hundred times a second instead of once per
// character. A lone key is never held back: the pace lets 16 through at
// once after a pause, and the line wakes the wait for it.
uint64_t platformHardwareLookNs();

// Puts a device on ports first .. first + count - 1 (not owned). A port
// nobody answers reads FFh, as an empty ISA bus does.
void platformAttachPortDevice(uint16_t first, uint16_t count, PortDevice* device);
void platformDetachPortDevice(PortDevice* device);

// Wires the UARTs of COM1 to COM4 at the given base addresses and IRQ lines
// (base 0: no chip), the way a sysop jumpers the cards to match the door's
// configuration. A port whose address and line stay the same keeps its
// chip and the chip's state.
void platformPlaceSerialPorts(const std::array<uint16_t, 4>& base, const std::array<uint8_t, 4>& irq);

// The line behind COM n (1-4), as the UART of that port and the FOSSIL
// driver both use it; nullptr when none (not owned).
void platformSetSerialLine(uint8_t comPort, Line* line);
// Inline: the door's carrier test asks on every pass of its key wait.
inline Line* platformSerialLine(uint8_t comPort);
// Called by a line when it goes into use (its chip now steps with the
// machine).
void platformLineActivated(const Line* line);
// The machine's part in the idle loop: what a driver queued reaches its
// line before the lines are flushed, and a wait for input ends when a byte
// a chip's receive pace holds back is due. Registered at start-up, with
// platformLineActivated and platformHardwareTick as the lines' watcher.
IdleSource& platformMachineIdleSource();

// The chip whose registers start at base, or nullptr.
Uart8250* platformUartAt(uint16_t base);
// The chip of COM n (1-4), or nullptr when that port has none.
Uart8250* platformComUart(uint8_t comPort);
Pic8259& platformPrimaryPic();
Pic8259& platformSecondaryPic();


// Tests: a machine as after power-on: interrupts enabled, an empty vector
// table, both controllers with every line masked but IRQ 9 (an AT's BIOS
// hands it on to the IRQ 2 vector, for the cards on IRQ 2), the four UARTs at their
// usual places (03F8h/IRQ 4, 02F8h/3, 03E8h/4, 02E8h/3), no lines, no trace.
void platformResetPcHardware();

// Tests: a record of every port access ("in 3FD", "out 3FC 0B", hexadecimal
// upper case), in order.
void platformTracePorts(bool on);
std::vector<std::string> platformTakePortTrace();

// Port accesses. Every register access of a driver is one, so the common
// cases are inline. An access to the chip in its fast state (see
// Uart8250::fastState) goes to it by its base alone, and is all that is
// inline besides the end of interrupt. Out of line from there, an access
// to one of the machine's UARTs goes straight to the chip, through a table
// of the ports in the ISA range (the ten
// address bits a PC's cards decode), when it is not traced and either
// interrupts are disabled (no delivery point) or, at a delivery point, no
// chip has a step to take (see Uart8250::joinMachine) or the only step is
// the accessed chip's byte to send; what the access raised is delivered
// after it. The end of interrupt written to the primary controller goes
// straight to it too. The rest take the full way (pc_machine.cpp). The
// table and the state it depends on are the machine's, kept here so that
// the inline way can read them.
struct PortFastPath {
  static constexpr uint16_t portCount = 0x400;
  // Route values: 0 not looked up yet (or not a chip of the machine), 1-4
  // the UART uarts[route - 1], then the two controllers.
  static constexpr uint8_t primaryRoute = 5;
  static constexpr uint8_t secondaryRoute = 6;
  // A delivery point (interrupts enabled, none being delivered) or traced;
  // true until the machine is built, so that the first access builds it.
  bool full = true;
  bool tracing = false;
  // The processor's interrupt flag, and whether an interrupt is being
  // delivered (its vector runs).
  bool interruptFlag = true;
  bool delivering = false;
  // Bit i: the machine's UART i has a step to take (Uart8250::stepDue),
  // and port accesses step it (Uart8250::needsStep).
  uint8_t due = 0;
  uint8_t stepping = 0;
  // The hang-up signal as the chips last saw it.
  sig_atomic_t seenHangup = 0;
  std::array<Uart8250*, 4> uarts{};
  Pic8259* primary = nullptr;
  Pic8259* secondary = nullptr;
  std::array<uint8_t, portCount> routes{};
  // The chip in its fast state (Uart8250::fastState), whose accesses skip
  // the routes: its registers are the ports fastBase to fastBase + 7; with
  // none, fastBase lies beyond every port. Only while no other device
  // stands on the bus in front of a chip (a test's), and nothing is traced.
  static constexpr uint32_t noFastBase = 0x20000;
  uint32_t fastBase = noFastBase;
  // The lines behind COM1 to COM4 (platformSetSerialLine); none before the
  // machine is built.
  std::array<Line*, 4> lines{};
  Uart8250* fastUart = nullptr;
  uint8_t fastBit = 0;
  bool fastAllowed = true;
  void leaveFast() {
    fastBase = noFastBase;
    fastUart = nullptr;
    fastBit = 0;
  }
  // The lines and the hang-up signal as the chips last saw them (a change
  // of the signal's flag sets the lines' flag too).
  bool linesAsSeen() const { return !platformLineChangePending; }

  // No chip has a step to take.
  bool quiet() const { return due == 0 && linesAsSeen(); }
  // The access needs no more than the chip (and a delivery after it).
  bool direct() const { return !tracing && (!full || quiet()); }
  bool requested() const { return (primary->regs.irr | secondary->regs.irr) != 0; }
};
extern PortFastPath platformPortFastPath;

inline Line* platformSerialLine(uint8_t comPort) {
  return comPort >= 1 && comPort <= 4 ? platformPortFastPath.lines[comPort - 1u] : nullptr;
}
uint8_t platformPortInFull(uint16_t port);
void platformPortOutFull(uint16_t port, uint8_t value);

// Delivers what the controllers request, after an access at a delivery
// point that took the inline way (interrupts enabled, none being
// delivered, a request on one of the controllers).
void platformDeliverRequested();

// At a delivery point, the step the machine takes when the only chip with
// something to do is the one accessed and all it has is a byte to send
// (what a driver sending a run of bytes meets before every byte): the same
// step, without looking at the other chips. False when the step is of
// another kind; the full way then takes it.
inline bool platformStepSendOnly(PortFastPath& fast, unsigned index) {
  const uint8_t bit = static_cast<uint8_t>(1u << index);
  if (fast.due != bit || !(fast.stepping & bit) || platformLineChangePending || platformHangupFlag != fast.seenHangup) {
    return false;
  }
  Uart8250& uart = *fast.uarts[index];
  if (!uart.stepSendOnly()) return false;
  fast.due = uart.stepDue() ? bit : 0;
  return true;
}

// At a delivery point with the lines and the hang-up signal as the chips
// last saw them, the step of a machine whose chip in the fast state is the
// only one with a step to take: what pumpDue does then, without looking at
// the other chips. False, and nothing done, when another chip that port
// accesses step has one; the full way then takes it.
[[gnu::always_inline]] inline bool platformFastStep(PortFastPath& fast, Uart8250& uart) {
  const uint8_t due = fast.due;
  if (due == 0) return true;
  if (due & fast.stepping & ~fast.fastBit) return false;
  fast.due = 0;
  if (due & fast.fastBit) uart.fastPump();
  return true;
}

// A read outside the fast state: through the routes to the machine's chips
// (kept out of line, so that the fast way stays short wherever a driver
// reads a register).
[[gnu::noinline]] inline uint8_t platformPortInRouted(uint16_t port) {
  PortFastPath& fast = platformPortFastPath;
  if (port < PortFastPath::portCount) {
    const uint8_t route = fast.routes[port];
    if (route - 1u < 4u) {
      // With interrupts disabled, or at a delivery point with no step to
      // take: the access, and then what it raised.
      Uart8250* uart = fast.uarts[route - 1u];
      if (!fast.full) return uart->in(port);
      if (!fast.tracing && (fast.quiet() || platformStepSendOnly(fast, route - 1u))) {
        const uint8_t value = uart->in(port);
        if (fast.requested()) platformDeliverRequested();
        return value;
      }
    }
  }
  return platformPortInFull(port);
}

// A read of register reg of the chip in its fast state: false, and nothing
// done, when the access must take another way.
[[gnu::always_inline]] inline bool platformFastIn(PortFastPath& fast, uint32_t reg, uint8_t& value) {
  Uart8250& uart = *fast.fastUart;
  if (!fast.full) {
    value = uart.fastIn(reg);
    return true;
  }
  if (fast.linesAsSeen() && platformFastStep(fast, uart)) {
    value = uart.fastIn(reg);
    if (fast.requested()) platformDeliverRequested();
    return true;
  }
  return false;
}

[[gnu::always_inline]] inline uint8_t platformPortIn(uint16_t port) {
  PortFastPath& fast = platformPortFastPath;
  uint8_t value;
  if (const uint32_t reg = uint32_t{port} - fast.fastBase;
      reg < uartRegisterCount && platformFastIn(fast, reg, value)) {
    return value;
  }
  return platformPortInRouted(port);
}

// The same access as platformPortIn(base + reg), for a driver that names a
// chip's registers by their offset from its base: where the offset is a
// constant, the access to the chip in its fast state comes down to that
// register's own code. (The fast state's base is one whose eight registers
// do not wrap past the last port, so both ways reach the same register.)
[[gnu::always_inline]] inline uint8_t platformPortInAt(uint16_t base, UartRegister reg) {
  PortFastPath& fast = platformPortFastPath;
  uint8_t value;
  if (base == fast.fastBase && platformFastIn(fast, reg, value)) return value;
  return platformPortInRouted(static_cast<uint16_t>(base + reg));
}

// A write outside the fast state, as platformPortInRouted.
[[gnu::noinline]] inline void platformPortOutRouted(uint16_t port, uint8_t value) {
  const PortFastPath& fast = platformPortFastPath;
  if (!fast.full && port < PortFastPath::portCount) {
    const uint8_t route = fast.routes[port];
    if (route - 1u < 4u) {
      fast.uarts[route - 1u]->out(port, value);
      return;
    }
  }
  platformPortOutFull(port, value);
}

// A write of register reg of the chip in its fast state at a delivery
// point. Out of line: a driver writes its registers with interrupts
// disabled (inside its routine, or around queueing a byte), so this is
// the rare case, and kept apart it leaves the common one short.
[[gnu::noinline]] inline bool platformFastOutLive(PortFastPath& fast, uint32_t reg, uint8_t value) {
  Uart8250& uart = *fast.fastUart;
  if (fast.linesAsSeen() && platformFastStep(fast, uart)) {
    uart.fastOut(reg, value);
    if (fast.requested()) platformDeliverRequested();
    return true;
  }
  return false;
}

// A write of register reg of the chip in its fast state, as platformFastIn.
[[gnu::always_inline]] inline bool platformFastOut(PortFastPath& fast, uint32_t reg, uint8_t value) {
  if (!fast.full) {
    fast.fastUart->fastOut(reg, value);
    return true;
  }
  return platformFastOutLive(fast, reg, value);
}

[[gnu::always_inline]] inline void platformPortOut(uint16_t port, uint8_t value) {
  PortFastPath& fast = platformPortFastPath;
  if (const uint32_t reg = uint32_t{port} - fast.fastBase;
      reg < uartRegisterCount && platformFastOut(fast, reg, value)) {
    return;
  }
  // The end of interrupt that closes every interrupt routine.
  if (!fast.full && port < PortFastPath::portCount && fast.routes[port] == PortFastPath::primaryRoute) {
    fast.primary->out(port, value);
    return;
  }
  platformPortOutRouted(port, value);
}

// The same access as platformPortOut(base + reg, value), as platformPortInAt.
[[gnu::always_inline]] inline void platformPortOutAt(uint16_t base, UartRegister reg, uint8_t value) {
  PortFastPath& fast = platformPortFastPath;
  if (base == fast.fastBase && platformFastOut(fast, reg, value)) return;
  platformPortOutRouted(static_cast<uint16_t>(base + reg), value);
}

void platformDisableInterruptsFull();
void platformEnableInterruptsFull();
bool platformInterruptsEnabledFull();

// Before the machine is built (no controllers yet) they build it.
inline void platformDisableInterrupts() {
  PortFastPath& fast = platformPortFastPath;
  if (fast.primary == nullptr) {
    platformDisableInterruptsFull();
    return;
  }
  fast.interruptFlag = false;
  fast.full = fast.tracing;
}

inline void platformEnableInterrupts() {
  PortFastPath& fast = platformPortFastPath;
  // Enabling them is a delivery point; with no step to take it delivers
  // what is requested (a driver that has just queued a byte: the
  // transmitter's interrupt).
  if (fast.primary == nullptr || fast.delivering || fast.tracing) {
    platformEnableInterruptsFull();
    return;
  }
  if (!fast.quiet()) {
    if (fast.fastUart == nullptr || !fast.linesAsSeen() || !platformFastStep(fast, *fast.fastUart)) {
      platformEnableInterruptsFull();
      return;
    }
  }
  fast.interruptFlag = true;
  fast.full = true;
  if (fast.requested()) platformDeliverRequested();
}

inline bool platformInterruptsEnabled() {
  const PortFastPath& fast = platformPortFastPath;
  return fast.primary == nullptr ? platformInterruptsEnabledFull() : fast.interruptFlag;
}
