/*
 * Wraps each driver service in a small function that loads registers, raises the interrupt and
 * picks its answer out of what comes back. Nearly all go through one helper, and all share
 * fossilPort, which comOpen sets to its port number less one before the first call. The status
 * service is the common source for carrier, waiting input and room to send.
 */
#include "comm/fossil_client.h"

#include "platform/registers.h"

uint16_t fossilPort = 0;

namespace {
constexpr uint8_t fossilInterrupt = 0x14;

enum FossilFunction : uint8_t {
  fossilFnSetRate = 0x00,
  fossilFnSend = 0x01,
  fossilFnReceive = 0x02,
  fossilFnStatus = 0x03,
  fossilFnInit = 0x04,
  fossilFnDeinit = 0x05,
  fossilFnFlushOutput = 0x08,
  fossilFnPurgeOutput = 0x09,
  fossilFnPurgeInput = 0x0A,
};

// Status answer: AH is the line status, AL the modem status.
constexpr uint8_t fossilInputAvailable = 0x01;  // AH
constexpr uint8_t fossilRoomForOutput = 0x20;   // AH
constexpr uint8_t fossilCarrierDetect = 0x80;   // AL

struct RateByte {
  int32_t rate;
  uint8_t value;
};
// The rate code in bits 7-5 has eight values; the three fastest rates wrap
// onto the three slowest.
constexpr RateByte rateBytes[] = {
    {300, 0x43},   {600, 0x63},   {1200, 0x83},  {2400, 0xA3},  {4800, 0xC3},   {9600, 0xE3},
    {19200, 0x03}, {38400, 0x23}, {57600, 0x43}, {76800, 0x63}, {115200, 0x83},
};
// A rate missing from the table gets the same byte as 19200: 14400, for example, yields 0x03.
constexpr uint8_t otherRateByte = 0x03;

CpuRegisters call(uint8_t function, uint8_t al = 0) {
  CpuRegisters regs;
  regs.setAh(function);
  regs.setAl(al);
  // Read afresh on each call, so a changed fossilPort takes effect with the next one.
  regs.dx = fossilPort;
  platformIntr(fossilInterrupt, regs);
  return regs;
}
}  // namespace

uint8_t fossilRateByte(int32_t rate) {
  for (const RateByte& r : rateBytes) {
    if (r.rate == rate) return r.value;
  }
  return otherRateByte;
}

void fossilSetRate(int32_t rate) { call(fossilFnSetRate, fossilRateByte(rate)); }

void fossilSend(uint8_t ch) { call(fossilFnSend, ch); }

bool fossilReceive(uint8_t& ch) {
  ch = 0;
  // Status first, so that the receive call never waits in the driver.
  if (!(call(fossilFnStatus).ah() & fossilInputAvailable)) return false;
  // A received zero byte looks like the empty case in ch; only the return value tells them apart.
  ch = call(fossilFnReceive).al();
  return true;
}

FossilSendState fossilSendState() {
  const CpuRegisters regs = call(fossilFnStatus);
  return FossilSendState{(regs.ah() & fossilRoomForOutput) != 0, (regs.al() & fossilCarrierDetect) != 0};
}

bool fossilCarrier() { return (call(fossilFnStatus).al() & fossilCarrierDetect) != 0; }

bool fossilCharWaiting() { return (call(fossilFnStatus).ah() & fossilInputAvailable) != 0; }

// Fills the registers itself because call() leaves BX unset. The whole of AX must match: 0x19 in
// AH and 0x54 in AL.
bool fossilInit() {
  CpuRegisters regs;
  regs.setAh(fossilFnInit);
  regs.bx = 0;
  regs.dx = fossilPort;
  platformIntr(fossilInterrupt, regs);
  return regs.ax == fossilSignature;
}

void fossilDeinit() { call(fossilFnDeinit); }
void fossilFlushOutput() { call(fossilFnFlushOutput); }
void fossilPurgeOutput() { call(fossilFnPurgeOutput); }
void fossilPurgeInput() { call(fossilFnPurgeInput); }
