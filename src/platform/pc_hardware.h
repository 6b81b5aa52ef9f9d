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
#include <string>
#include <vector>

class Line;
class Pic8259;
class Uart8250;

// An interrupt vector: what the processor calls for one interrupt number.
using InterruptVector = void (*)();

uint8_t platformPortIn(uint16_t port);
void platformPortOut(uint16_t port, uint8_t value);

void platformDisableInterrupts();
void platformEnableInterrupts();
bool platformInterruptsEnabled();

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
// chip's receive pace holds back; UINT64_MAX when none is held back. A wait
// for input ends by then: the byte is already here, and no descriptor will
// say so.
uint64_t platformHardwareDueNs();

// A device on the port bus (the interrupt controllers, the UARTs, or a
// test's own). Ports are passed as full addresses.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;
};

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
Line* platformSerialLine(uint8_t comPort);
// Called by a line when it goes into use (its chip now steps with the
// machine).
void platformLineActivated(const Line* line);

// The chip whose registers start at base, or nullptr.
Uart8250* platformUartAt(uint16_t base);
// The chip of COM n (1-4), or nullptr when that port has none.
Uart8250* platformComUart(uint8_t comPort);
Pic8259& platformPrimaryPic();
Pic8259& platformSecondaryPic();

// Called by the chips when their interrupt output changes (to level; chip
// is the chip's place, COM1 = 0, or -1 for a chip outside the machine), and
// when a chip leaves a line: the line is the wired-or of the outputs of the
// machine's chips on it.
void platformIrqOutputChanged(uint8_t irq, int chip, bool level);
void platformIrqLineChanged(uint8_t irq);

// Tests: a machine as after power-on: interrupts enabled, an empty vector
// table, both controllers with every line masked but IRQ 9 (an AT's BIOS
// hands it on to the IRQ 2 vector, for the cards on IRQ 2), the four UARTs at their
// usual places (03F8h/IRQ 4, 02F8h/3, 03E8h/4, 02E8h/3), no lines, no trace.
void platformResetPcHardware();

// Tests: a record of every port access ("in 3FD", "out 3FC 0B", hexadecimal
// upper case), in order.
void platformTracePorts(bool on);
std::vector<std::string> platformTakePortTrace();
