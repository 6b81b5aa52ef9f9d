// The machine behind pc_hardware.h: the port bus with its devices, the
// interrupt flag and vector table, the two controllers, the four UARTs and
// the delivery of hardware interrupts at the defined points.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>

#include "platform/host/idle.h"
#include "platform/lines/line.h"
#include "platform/pc/pc_hardware.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"

namespace {
constexpr std::array<uint16_t, 4> usualBase = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr std::array<uint8_t, 4> usualIrq = {4, 3, 4, 3};
// Interrupts taken at one delivery point before the interrupted code goes
// on, so that a device that keeps asking cannot starve the foreground.
constexpr int deliveriesPerPoint = 16;
// Busy-wait passes without a byte moving before the wait sleeps a little.
constexpr unsigned idleSpinsBeforeSleep = 32;

struct DeviceRange {
  uint16_t first;
  uint16_t last;
  PortDevice* device;
  // The same device when it is one of the machine's own chips, which are
  // then called directly.
  Uart8250* uart = nullptr;
  Pic8259* pic = nullptr;
};

// Which device answers a port, for the ports used last: every register
// access looks it up, and drivers keep to a handful of ports.
struct PortCacheEntry {
  uint32_t port = 0x10000;  // none
  PortDevice* device = nullptr;
  Uart8250* uart = nullptr;
  Pic8259* pic = nullptr;
};
constexpr size_t portCacheSize = 16;

// On an AT the primary controller's line 2 carries the secondary one, and
// the bus's IRQ 2 pin goes to the secondary's line 1 (IRQ 9) instead; the
// BIOS hands IRQ 9 on to the IRQ 2 vector (biosIrq9Handler), so that a
// card and a driver made for IRQ 2 still meet.
constexpr uint8_t cascadeIrq = 2;
constexpr uint8_t redirectedIrq = 9;
constexpr uint8_t controllerLineOf(uint8_t irq) { return irq == cascadeIrq ? redirectedIrq : irq; }

struct Machine {
  std::array<IrqWire, 16> makeWires() {
    std::array<IrqWire, 16> w{};
    for (int irq = 0; irq < 16; ++irq) {
      w[static_cast<size_t>(irq)] = IrqWire{0, irq < 8 ? &primary : &secondary, irq & 7};
    }
    return w;
  }

  Machine() {
    ranges.push_back({0x20, 0x21, &primary, nullptr, &primary});
    ranges.push_back({0xA0, 0xA1, &secondary, nullptr, &secondary});
    // The BIOS leaves IRQ 9 unmasked for the cards on IRQ 2; whoever uses
    // IRQ 2 unmasks the cascade line.
    secondary.regs.imr = static_cast<uint8_t>(0xFF & ~(1u << (redirectedIrq - 8)));
    PortFastPath& fast = platformPortFastPath;
    fast.routes.fill(0);
    fast.uarts.fill(nullptr);
    fast.lines.fill(nullptr);
    interruptFlag = true;
    delivering = false;
    tracing = false;
    fast.due = 0;
    fast.stepping = 0;
    fast.seenHangup = platformHangupFlag;
    fast.primary = &primary;
    fast.secondary = &secondary;
    fast.leaveFast();
    fast.fastAllowed = true;
    refreshSlow();
  }

  // Every port access asks whether it is a delivery point or traced; the
  // answer is kept in one flag, set whenever one of its parts changes.
  void setInterruptFlag(bool on) {
    interruptFlag = on;
    refreshSlow();
  }
  void setDelivering(bool on) {
    delivering = on;
    refreshSlow();
  }
  void setTracing(bool on) {
    tracing = on;
    // Traced accesses take the full way; a chip comes back to the fast
    // state at its next step after the trace.
    if (on) platformPortFastPath.leaveFast();
    refreshSlow();
  }
  void refreshSlow() { slow = (interruptFlag && !delivering) || tracing; }

  // The processor's state lives where the inline port accesses and the
  // interrupt flag's operations (pc_hardware.h) read it.
  bool& interruptFlag = platformPortFastPath.interruptFlag;
  bool& delivering = platformPortFastPath.delivering;
  bool& slow = platformPortFastPath.full;
  bool& tracing = platformPortFastPath.tracing;
  Pic8259 primary{0x20, 0x08};
  Pic8259 secondary{0xA0, 0x70};
  // In place, so that stepping one needs no pointer to it; before the
  // vector table, which an interrupt reads once.
  std::array<std::optional<Uart8250>, 4> uarts;
  std::array<InterruptVector, 256> vectors{};
  std::array<Line*, 4>& lines = platformPortFastPath.lines;
  // The sixteen IRQ lines; which chips (bit i: uarts[i]) hold each up.
  std::array<IrqWire, 16> wires = makeWires();
  // Bit i: uarts[i] must be stepped at a port access (Uart8250::needsStep).
  uint8_t& stepping = platformPortFastPath.stepping;
  std::vector<DeviceRange> ranges;
  std::array<PortCacheEntry, portCacheSize> portCache{};
  std::vector<std::string> trace;
  unsigned idleSpins = 0;
};

// The one machine, at a fixed address: every port access reaches its
// state without first loading a pointer to it. It is built at the first
// use, built anew by a reset, and never taken down, so that the last exit
// procedures can still reach the ports.
alignas(Machine) unsigned char machineStorage[sizeof(Machine)];
bool poweredOn = false;

Machine& theMachine() { return *std::launder(reinterpret_cast<Machine*>(machineStorage)); }

void placeUarts(Machine& m, const std::array<uint16_t, 4>& base, const std::array<uint8_t, 4>& irq);

// The machine's part in the idle loop: what a driver queued reaches its
// line before the lines are flushed, and a wait for input ends when the
// bytes that a chip's receive pace holds back have gathered.
class MachineIdle final : public IdleSource {
 public:
  void settle() override { platformHardwareSettle(); }
  uint64_t dueInNs() const override { return platformHardwareLookNs(); }
};
MachineIdle machineIdle;

[[gnu::noinline]] Machine& powerOn() {
  if (poweredOn) {
    poweredOn = false;
    theMachine().~Machine();
  }
  new (machineStorage) Machine();
  poweredOn = true;
  placeUarts(theMachine(), usualBase, usualIrq);
  return theMachine();
}

Machine& machine() { return poweredOn ? theMachine() : powerOn(); }

void rangesChanged(Machine& m) {
  m.portCache.fill(PortCacheEntry{});
  PortFastPath& fast = platformPortFastPath;
  fast.routes.fill(0);
  // A device that may stand in front of a chip answers its ports only the
  // full way; the chip taken out (or a new one) comes back at its next step.
  fast.leaveFast();
  fast.fastAllowed = std::all_of(m.ranges.begin(), m.ranges.end(),
                                 [](const DeviceRange& r) { return r.uart != nullptr || r.pic != nullptr; });
  for (size_t i = 0; i < 4; ++i) fast.uarts[i] = m.uarts[i] ? &*m.uarts[i] : nullptr;
}

void removeRange(Machine& m, PortDevice* device) {
  std::erase_if(m.ranges, [device](const DeviceRange& r) { return r.device == device; });
  rangesChanged(m);
}

void placeUarts(Machine& m, const std::array<uint16_t, 4>& base, const std::array<uint8_t, 4>& irq) {
  for (size_t i = 0; i < 4; ++i) {
    std::optional<Uart8250>& chip = m.uarts[i];
    if (chip && chip->base() == base[i] && chip->irq() == irq[i]) continue;
    if (chip) {
      removeRange(m, &*chip);
      const uint8_t oldIrq = chip->irq();
      chip.reset();
      m.stepping = static_cast<uint8_t>(m.stepping & ~(1u << i));
      platformIrqLineChanged(oldIrq);
    }
    if (base[i] == 0) continue;
    // Two ports jumpered to one address: the first card answers.
    bool taken = false;
    for (size_t j = 0; j < 4; ++j) taken = taken || (j != i && m.uarts[j] && m.uarts[j]->base() == base[i]);
    if (taken) continue;
    chip.emplace(base[i], irq[i], m.lines[i]);
    IrqWire* wire = irq[i] < 16 ? &m.wires[controllerLineOf(irq[i])] : nullptr;
    chip->joinMachine(&m.stepping, &platformPortFastPath.due, wire, static_cast<uint8_t>(i), &platformPortFastPath);
    m.ranges.push_back({base[i], static_cast<uint16_t>(base[i] + uartRegisterCount - 1), &*chip, &*chip});
    rangesChanged(m);
  }
}

[[gnu::noinline]] const PortCacheEntry& lookUp(Machine& m, uint16_t port) {
  PortCacheEntry& cached = m.portCache[port % portCacheSize];
  cached = PortCacheEntry{port, nullptr, nullptr, nullptr};
  for (const DeviceRange& r : m.ranges) {
    if (port >= r.first && port <= r.last) {
      cached.device = r.device;
      cached.uart = r.uart;
      cached.pic = r.pic;
      break;
    }
  }
  // One of the machine's own chips: its accesses take the inline way from
  // now on (pc_hardware.h).
  PortFastPath& fast = platformPortFastPath;
  if (port < PortFastPath::portCount) {
    for (size_t i = 0; i < 4; ++i) fast.uarts[i] = m.uarts[i] ? &*m.uarts[i] : nullptr;
    uint8_t route = 0;
    for (uint8_t i = 0; i < 4; ++i) {
      if (cached.uart && cached.uart == fast.uarts[i]) route = static_cast<uint8_t>(i + 1);
    }
    if (cached.pic) route = cached.pic == &m.primary ? PortFastPath::primaryRoute : PortFastPath::secondaryRoute;
    fast.routes[port] = route;
  }
  return cached;
}

const PortCacheEntry& deviceAt(Machine& m, uint16_t port) {
  const PortCacheEntry& cached = m.portCache[port % portCacheSize];
  return cached.port == port ? cached : lookUp(m, port);
}

uint8_t readPort(Machine& m, uint16_t port) {
  const PortCacheEntry& at = deviceAt(m, port);
  if (at.uart) return at.uart->in(port);
  if (at.pic) return at.pic->in(port);
  return at.device ? at.device->in(port) : 0xFF;
}

void writePort(Machine& m, uint16_t port, uint8_t value) {
  const PortCacheEntry& at = deviceAt(m, port);
  if (at.uart) {
    at.uart->out(port, value);
  } else if (at.pic) {
    at.pic->out(port, value);
  } else if (at.device) {
    at.device->out(port, value);
  }
}

// The step of a delivery point: the chips that have one to take (all that
// are stepped, when a line changed or a hang-up signal came).
[[gnu::noinline]] bool pumpDue(Machine& m) {
  PortFastPath& fast = platformPortFastPath;
  unsigned due = fast.due;
  if (platformLineChangePending || platformHangupFlag != fast.seenHangup) {
    // Cleared first: a change made by a step counts for the next one.
    platformLineChangePending = 0;
    fast.seenHangup = platformHangupFlag;
    due |= m.stepping;
  }
  due &= m.stepping;
  fast.due = 0;
  bool moved = false;
  for (; due != 0; due &= due - 1) {
    const int i = std::countr_zero(due);
    Uart8250& chip = *m.uarts[static_cast<size_t>(i)];
    if (chip.pump()) moved = true;
    if (chip.stepDue()) fast.due |= static_cast<uint8_t>(1u << i);
  }
  return moved;
}

// One step of every chip. A port access (busy) leaves the chips that have
// nothing to do alone; servicing the lines steps them all.
bool pumpAll(Machine& m, bool busy = true) {
  bool moved = false;
  if (busy) {
    // Most delivery points have no step to take.
    const PortFastPath& fast = platformPortFastPath;
    if (fast.due == 0 && !platformLineChangePending && platformHangupFlag == fast.seenHangup) return false;
    return pumpDue(m);
  }
  for (auto& chip : m.uarts) {
    if (chip) moved = chip->pump() || moved;
  }
  return moved;
}

void acknowledge(Machine& m, int irq) {
  if (irq < 8) {
    m.primary.acknowledge(irq);
  } else {
    m.secondary.acknowledge(irq - 8);
    m.primary.acknowledge(2);
  }
}

// What a BIOS's default handler does for a line nobody took over: end the
// interrupt, so that the controllers do not stay blocked. IRQ 9's ends it
// on the secondary and runs the IRQ 2 vector, whose handler ends it on the
// primary.
void defaultIrqHandler(Machine& m, int irq) {
  if (irq >= 8) m.secondary.out(0xA0, picNonSpecificEoi);
  if (irq == redirectedIrq) {
    if (InterruptVector irq2 = m.vectors[m.primary.vectorFor(cascadeIrq)]) {
      irq2();
      return;
    }
  }
  m.primary.out(0x20, picNonSpecificEoi);
}

bool requested(const Machine& m) { return (m.primary.regs.irr | m.secondary.regs.irr) != 0; }

[[gnu::always_inline]] inline void deliverRequested(Machine& m) {
  // The processor's flags straight from where the inline accesses read
  // them. While one is delivered no access is a delivery point, whatever
  // the interrupt flag says, so that flag changes need not recompute it.
  // Only at a delivery point: interrupts enabled, and enabled again by the
  // return from each interrupt.
  PortFastPath& fast = platformPortFastPath;
  if (!fast.interruptFlag || fast.delivering) return;
  fast.delivering = true;
  fast.full = fast.tracing;
  PicRegisters& primary = m.primary.regs;
  const PicRegisters& secondary = m.secondary.regs;
  for (int n = 0; n < deliveriesPerPoint; ++n) {
    if ((primary.irr | secondary.irr) == 0) break;
    // A request on the primary alone, and none from the secondary to
    // cascade (the usual COM1 or COM2 interrupt): its own selection.
    const bool primaryOnly = secondary.irr == 0 && !(primary.irr & (1u << 2));
    const int irq = primaryOnly ? picSelect(primary) : picResolve(primary, secondary);
    if (irq < 0) break;
    acknowledge(m, irq);
    const uint8_t number = irq < 8 ? m.primary.vectorFor(irq) : m.secondary.vectorFor(irq - 8);
    // The processor clears the interrupt flag on entry; the return from
    // the interrupt sets it again.
    fast.interruptFlag = false;
    if (InterruptVector vector = m.vectors[number]) {
      vector();
    } else {
      defaultIrqHandler(m, irq);
    }
    fast.interruptFlag = true;
  }
  // m.setDelivering(false), with interrupts enabled.
  fast.delivering = false;
  fast.full = true;
}

void deliver(Machine& m) {
  // Nothing requested on either controller: nothing to resolve.
  if (m.delivering || !m.interruptFlag || !requested(m)) return;
  platformDeliverRequested();
}

bool live(const Machine& m) { return m.interruptFlag && !m.delivering; }

void record(Machine& m, const char* dir, uint16_t port, int value) {
  char text[24];
  if (value < 0) {
    std::snprintf(text, sizeof text, "%s %X", dir, port);
  } else {
    std::snprintf(text, sizeof text, "%s %X %02X", dir, port, value);
  }
  m.trace.emplace_back(text);
}

// A port access with interrupts enabled is a delivery point: the chips take
// a step first, and what they raise is delivered after the access. That
// way, and tracing, are kept out of line, so that the accesses made with
// interrupts disabled (the interrupt routine's, a driver's locked
// sections) stay a lookup and a call. The traced accesses have their own
// path: kept apart, the untraced delivery point (three of them per byte
// sent) measured about a third faster.
[[gnu::noinline]] uint8_t portInTraced(Machine& m, uint16_t port) {
  const bool atDeliveryPoint = live(m);
  if (atDeliveryPoint) pumpAll(m);
  const uint8_t value = readPort(m, port);
  record(m, "in", port, -1);
  if (atDeliveryPoint) deliver(m);
  return value;
}

[[gnu::noinline]] void portOutTraced(Machine& m, uint16_t port, uint8_t value) {
  const bool atDeliveryPoint = live(m);
  if (atDeliveryPoint) pumpAll(m);
  writePort(m, port, value);
  record(m, "out", port, value);
  if (atDeliveryPoint) deliver(m);
}

// Not traced, so a delivery point.
[[gnu::noinline]] uint8_t portInSlowly(Machine& m, uint16_t port) {
  if (m.tracing) return portInTraced(m, port);
  pumpAll(m);
  const uint8_t value = readPort(m, port);
  if (requested(m)) deliver(m);
  return value;
}

[[gnu::noinline]] void portOutSlowly(Machine& m, uint16_t port, uint8_t value) {
  if (m.tracing) {
    portOutTraced(m, port, value);
    return;
  }
  pumpAll(m);
  writePort(m, port, value);
  if (requested(m)) deliver(m);
}
}  // namespace

PortFastPath platformPortFastPath;

uint8_t platformPortInFull(uint16_t port) {
  // A controller, or a delivery point with no step to take: the access,
  // then what it raised.
  const PortFastPath& fast = platformPortFastPath;
  if (const uint8_t route = port < PortFastPath::portCount ? fast.routes[port] : 0; route != 0 && fast.direct()) {
    const uint8_t value = route <= 4                              ? fast.uarts[route - 1u]->in(port)
                          : route == PortFastPath::primaryRoute ? fast.primary->in(port)
                                                                : fast.secondary->in(port);
    if (fast.full && fast.requested()) deliver(theMachine());
    return value;
  }
  Machine& m = machine();
  if (m.slow) return portInSlowly(m, port);
  return readPort(m, port);
}

void platformPortOutFull(uint16_t port, uint8_t value) {
  const PortFastPath& fast = platformPortFastPath;
  if (const uint8_t route = port < PortFastPath::portCount ? fast.routes[port] : 0; route != 0 && fast.direct()) {
    if (route <= 4) {
      fast.uarts[route - 1u]->out(port, value);
    } else {
      (route == PortFastPath::primaryRoute ? fast.primary : fast.secondary)->out(port, value);
    }
    if (fast.full && fast.requested()) deliver(theMachine());
    return;
  }
  Machine& m = machine();
  if (m.slow) {
    portOutSlowly(m, port, value);
  } else {
    writePort(m, port, value);
  }
}

[[gnu::noinline]] void platformDeliverRequested() {
  // Its callers are at a delivery point with a request.
  deliverRequested(theMachine());
}

void platformDisableInterruptsFull() { machine().setInterruptFlag(false); }

void platformEnableInterruptsFull() {
  Machine& m = machine();
  m.setInterruptFlag(true);
  if (live(m)) {
    pumpAll(m);
    deliver(m);
  }
}

bool platformInterruptsEnabledFull() { return machine().interruptFlag; }

InterruptVector platformGetIntVec(uint8_t number) { return machine().vectors[number]; }

void platformSetIntVec(uint8_t number, InterruptVector vector) { machine().vectors[number] = vector; }

bool platformHardwareTick() {
  Machine& m = machine();
  if (!live(m)) return false;
  const bool moved = pumpAll(m, false);
  deliver(m);
  return moved;
}

void platformHardwareSettle() {
  // Enough steps for both rings of a port and then some; a line that holds
  // clear-to-send low stops the flow earlier.
  constexpr int maxSteps = 1 << 16;
  for (int i = 0; i < maxSteps && platformHardwareTick(); ++i) {
  }
}

uint64_t platformHardwareDueNs() {
  Machine& m = machine();
  uint64_t soonestNs = UINT64_MAX;
  for (auto& chip : m.uarts) {
    if (!chip || !chip->receiveHeldBack()) continue;
    const uint64_t ns = chip->receiveDueInNs(platformSerialTimeNs());
    if (ns < soonestNs) soonestNs = ns;
  }
  return soonestNs;
}

uint64_t platformHardwareLookNs() {
  Machine& m = machine();
  uint64_t soonestNs = UINT64_MAX;
  for (auto& chip : m.uarts) {
    if (!chip || !(chip->receiveHeldBack() || chip->lineInputHeld())) continue;
    const uint64_t ns = chip->receiveLookInNs(platformSerialTimeNs());
    if (ns < soonestNs) soonestNs = ns;
  }
  return soonestNs;
}

void platformServiceHardware() {
  Machine& m = machine();
  if (platformHardwareTick()) {
    m.idleSpins = 0;
    return;
  }
  if (++m.idleSpins < idleSpinsBeforeSleep) return;
  m.idleSpins = 0;
  // Flushes the lines, sleeps until one of them (or the sysop's terminal)
  // has something or 1 ms passed, and services them.
  platformIdle(1);
}

void platformAttachPortDevice(uint16_t first, uint16_t count, PortDevice* device) {
  Machine& m = machine();
  // Put in front, so that a test's device can stand in for a chip.
  m.ranges.insert(m.ranges.begin(), DeviceRange{first, static_cast<uint16_t>(first + count - 1), device});
  rangesChanged(m);
}

void platformDetachPortDevice(PortDevice* device) { removeRange(machine(), device); }

void platformPlaceSerialPorts(const std::array<uint16_t, 4>& base, const std::array<uint8_t, 4>& irq) {
  placeUarts(machine(), base, irq);
}

void platformSetSerialLine(uint8_t comPort, Line* line) {
  if (comPort < 1 || comPort > 4) return;
  Machine& m = machine();
  m.lines[comPort - 1] = line;
  if (m.uarts[comPort - 1]) m.uarts[comPort - 1]->setLine(line);
}

void platformLineActivated(const Line* line) {
  // A line in use makes its chip one that port accesses step.
  if (!poweredOn) return;
  for (auto& chip : theMachine().uarts) {
    if (chip && chip->line() == line) chip->refreshStep();
  }
}

Uart8250* platformUartAt(uint16_t base) {
  for (auto& chip : machine().uarts) {
    if (chip && chip->base() == base) return &*chip;
  }
  return nullptr;
}

Uart8250* platformComUart(uint8_t comPort) {
  if (comPort < 1 || comPort > 4) return nullptr;
  auto& chip = machine().uarts[comPort - 1];
  return chip ? &*chip : nullptr;
}

Pic8259& platformPrimaryPic() { return machine().primary; }
Pic8259& platformSecondaryPic() { return machine().secondary; }

namespace {
void setIrqLine(Machine& m, uint8_t irq, uint8_t asserting) { m.wires[irq].drive(asserting); }
}  // namespace

void platformIrqOutputChanged(uint8_t irq, int chip, bool level) {
  if (!poweredOn || irq > 15) return;
  Machine& m = theMachine();
  irq = controllerLineOf(irq);
  // A chip outside the machine has no wire to the controllers; the line
  // still shows what the machine's chips on it say.
  if (chip < 0 || chip >= static_cast<int>(m.uarts.size())) {
    platformIrqLineChanged(irq);
    return;
  }
  const uint8_t bit = static_cast<uint8_t>(1u << chip);
  m.wires[irq].driveChip(bit, level);
}

void platformIrqLineChanged(uint8_t irq) {
  if (!poweredOn || irq > 15) return;
  Machine& m = theMachine();
  irq = controllerLineOf(irq);
  // Lines shared by two cards are wired-or.
  uint8_t asserting = 0;
  for (size_t i = 0; i < m.uarts.size(); ++i) {
    const auto& chip = m.uarts[i];
    if (chip && chip->interruptOutput() && controllerLineOf(chip->irq()) == irq) {
      asserting |= static_cast<uint8_t>(1u << i);
    }
  }
  setIrqLine(m, irq, asserting);
}

IdleSource& platformMachineIdleSource() { return machineIdle; }

void platformResetPcHardware() {
  powerOn();
}

void platformTracePorts(bool on) {
  Machine& m = machine();
  m.setTracing(on);
  if (on) m.trace.clear();
}

std::vector<std::string> platformTakePortTrace() {
  std::vector<std::string> taken;
  taken.swap(machine().trace);
  return taken;
}
