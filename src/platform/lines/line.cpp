#include "platform/lines/line.h"

#include <signal.h>

#include <chrono>

namespace {

// A real clock even under a test clock: these bound waits on the host.
// When a drain first saw the hang-up signal; the grace after it is shared
// by every drain of the run.
uint64_t signalSeenMs = 0;
// Set once the program knows its lines take nothing (it ends from inside a
// wait for room on one): drains then write what goes without waiting.
bool drainsGiveUp = false;
LineWatcher watcher;

uint64_t hostMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

void platformClearHangupSignal() {
  platformResetHangupFlag();
  signalSeenMs = 0;
  drainsGiveUp = false;
}

void platformLinesGiveUpDrains() { drainsGiveUp = true; }

void platformSetLineWatcher(const LineWatcher& w) { watcher = w; }

Line::~Line() {
  if (active_) platformRemoveIdleSource(this);
}

void Line::activate() {
  if (active_) return;
  active_ = true;
  if (watcher.activated) watcher.activated(this);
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
  if (out_.empty()) progressMs_ = hostMs();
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
  // One at a time at the back: a range inserted into an empty deque goes in
  // at its front, which takes and frees a block for every key.
  if (!utf8_) {
    for (size_t i = 0; i < size; ++i) in_.push_back(data[i]);
    return;
  }
  std::string cp437;
  for (size_t i = 0; i < size; ++i) decoder_.put(data[i], cp437);
  for (char c : cp437) in_.push_back(static_cast<uint8_t>(c));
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
  notePlain();
  out_.clear();
  changed();
}

void Line::flushOutput() {
  if (lost_ || out_.empty()) return;
  const size_t waiting = out_.size();
  if (!writeFarSide(out_)) lose();
  if (out_.size() != waiting) progressMs_ = hostMs();
  changed();
}

uint64_t Line::stalledMs() const {
  if (lost_ || out_.empty()) return 0;
  const uint64_t now = hostMs();
  return now > progressMs_ ? now - progressMs_ : 0;
}

void Line::drain(uint32_t maxMs) {
  constexpr uint32_t waitStepMs = 100;
  const uint64_t start = hostMs();
  for (;;) {
    flushOutput();
    if (lost_ || out_.empty() || drainsGiveUp) return;
    const uint64_t now = hostMs();
    if (now - start >= maxMs || stalledMs() >= stallLimitMs) return;
    // The hang-up signal asks the door to go: what the line still takes
    // in a moment goes out, the rest is left.
    if (platformHangupSignalled()) {
      if (signalSeenMs == 0) signalSeenMs = now;
      if (now - signalSeenMs >= signalDrainMs) return;
    }
    if (!waitWritable(waitStepMs)) return;
  }
}

int Line::inputFd() const {
  // A dead line or a far side that must take its replies first would only
  // wake the idle loop for nothing; so would more input while some is
  // still waiting for the hardware to take it, or while the hardware takes
  // a flood at its pace (holdInput): the service that takes it in reads
  // what came meanwhile.
  if (!active_ || lost_ || inputReady() || inputHeld_ || !readingAllowed()) return -1;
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
  if (watcher.serviced) watcher.serviced();
}
