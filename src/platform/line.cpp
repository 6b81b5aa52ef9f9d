#include "platform/line.h"

#include <signal.h>

#include <chrono>

#include "platform/pc_hardware.h"

volatile sig_atomic_t platformHangupFlag = 0;
bool platformLineChangePending = false;

namespace {
void onHangupSignal(int) { platformHangupFlag = 1; }
}  // namespace

void platformClearHangupSignal() { platformHangupFlag = 0; }

void platformInstallLineSignals() {
  struct sigaction action {};
  action.sa_handler = onHangupSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in poll() returns at once, and the door sees the
  // lost carrier at its next test instead of after the wait.
  action.sa_flags = 0;
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A write to a caller who hung up fails with EPIPE, which is a lost carrier.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

Line::~Line() {
  if (active_) platformRemoveIdleSource(this);
}

void Line::activate() {
  if (active_) return;
  active_ = true;
  platformLineActivated(this);
  // Registered first: a listener waits for its caller in the idle loop.
  platformAddIdleSource(this);
  if (!answer()) lose();
  changed();
}

uint8_t Line::takeInput() {
  if (in_.empty()) return 0;
  const uint8_t byte = in_.front();
  in_.pop_front();
  return byte;
}

void Line::purgeInput() {
  in_.clear();
  // Each read takes in at most a read-ahead's worth; a read that left room
  // found the device empty.
  for (size_t taken = 0; active_ && !lost_ && taken < purgeLimit; taken += inputLimit) {
    readFarSide();
    const bool full = inputSpace() == 0;
    in_.clear();
    if (!full) break;
  }
  changed();
}

void Line::sendEncoded(uint8_t byte) {
  if (lost_) return;
  if (utf8_) {
    translated_.clear();
    encoder_.put(byte, translated_);
    for (char c : translated_) encode(static_cast<uint8_t>(c));
  } else {
    encode(byte);
  }
  // A full buffer holds clear-to-send low until it is written (a write
  // counts as a change).
  if (out_.size() >= outputLimit) flushOutput();
}

void Line::setFraming(uint16_t divisor, uint8_t lineControl) {
  (void)divisor;
  (void)lineControl;
}

void Line::setModemControl(bool dtr, bool rts) {
  (void)rts;
  // Raising DTR is how a PC tells the modem to take a call.
  if (dtr) activate();
}

void Line::received(const uint8_t* data, size_t size) {
  // A line that lost its caller takes nothing more, whatever a protocol
  // still unpacks from the last read.
  if (lost_) return;
  changed();
  if (catcher_.watching()) {
    std::string rest;
    catcher_.feed(data, size, rest);
    take(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
    return;
  }
  take(data, size);
}

void Line::take(const uint8_t* data, size_t size) {
  if (!utf8_) {
    in_.insert(in_.end(), data, data + size);
    return;
  }
  std::string cp437;
  for (size_t i = 0; i < size; ++i) decoder_.put(data[i], cp437);
  in_.insert(in_.end(), cp437.begin(), cp437.end());
}

void Line::stopHoldingCursorReport() {
  std::string held;
  catcher_.stopHolding(held);
  if (!held.empty() && !lost_) {
    changed();
    take(reinterpret_cast<const uint8_t*>(held.data()), held.size());
  }
}

void Line::lose() {
  lost_ = true;
  out_.clear();
  changed();
}

void Line::flushOutput() {
  if (lost_ || out_.empty()) return;
  if (!writeFarSide(out_)) lose();
  changed();
}

void Line::drain(uint32_t maxMs) {
  // A real clock even under a test clock: this bounds a wait on the host.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
  for (;;) {
    flushOutput();
    if (lost_ || out_.empty()) return;
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
    if (!waitWritable(static_cast<uint32_t>(left) + 1)) return;
  }
}

int Line::inputFd() const {
  // A full read-ahead or a dead line would only wake the idle loop for
  // nothing.
  if (!active_ || lost_ || inputSpace() == 0) return -1;
  return farInputFd();
}

int Line::outputFd() const {
  if (!active_ || lost_ || out_.empty()) return -1;
  return farOutputFd();
}

void Line::service() {
  if (!active_) return;
  // The device's modem inputs may have moved (a tty reads them before this).
  changed();
  if (!lost_) {
    readFarSide();
    flushOutput();
  }
  // What came in reaches the UART, and its interrupt the driver.
  platformHardwareTick();
}
