#pragma once
// A line is the far side of a serial port: what stands behind a UART or the
// FOSSIL driver (the caller's socket, a tty with a modem, the door's own
// standard input and output, or a test's memory). The hardware moves bytes
// through it one at a time; the line reads ahead and buffers its output,
// writing it in large pieces whenever the door idles, delays, drains or
// exits.
//
// Carrier is "connection open" on every line but a tty with modem lines,
// where it is DCD. A line that lost its carrier never gets it back in this
// run: its output is dropped and it reads nothing more.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/text/charset.h"
#include "platform/lines/cursor_report.h"
#include "platform/host/hangup_signal.h"
#include "platform/host/idle.h"

// Tests: forget a signal seen (and a drain given up).
void platformClearHangupSignal();
// The program ends from inside a wait for room on a line that takes
// nothing: from now on a drain writes what goes at once and waits no more.
void platformLinesGiveUpDrains();

// The modem inputs, each in the bit a UART's modem status register shows
// it in.
enum LineModemInput : uint8_t {
  lineCts = 0x10,
  lineDsr = 0x20,
  lineRi = 0x40,
  lineDcd = 0x80,
};

class Line : public IdleSource {
 public:
  // Buffered output beyond which the line holds clear-to-send low, as a
  // modem does when its own buffer fills.
  static constexpr size_t outputLimit = 4096;
  // Input read ahead from the far side.
  static constexpr size_t inputLimit = 4096;
  // What the line owes the far side on its own account (a protocol's
  // replies to what it reads) is bounded: with this much output waiting,
  // the far side is not read until it takes some. A caller who sends and
  // never reads then waits, as a slow one does, and loses no byte.
  static constexpr size_t owedLimit = 4 * outputLimit;
  // A drain gives up when the far side has taken nothing for this long,
  // and this long after a hang-up signal.
  static constexpr uint32_t stallLimitMs = 3000;
  static constexpr uint32_t signalDrainMs = 500;

  ~Line() override;

  // Makes the line ready for a caller (a listener waits for one here, a
  // terminal goes into raw mode) and lets the idle loop poll it. The UART
  // does this when DTR goes up, the FOSSIL driver on its first call.
  void activate();
  bool active() const { return active_; }

  // Modem inputs as the hardware samples them (on every step of the
  // machine, so they are kept inline and ask the device once): what the far
  // side shows, with clear-to-send held low while the output buffer is
  // full, and nothing once the carrier is lost.
  uint8_t modemInputs() const {
    uint8_t bits = farModemInputs();
    if (!outputRoom()) bits &= static_cast<uint8_t>(~lineCts);
    if (lost_) {
      // Nothing at all: a send then meets clear-to-send low and finds the
      // carrier gone, and the door ends at the next byte it sends instead
      // of pouring the rest of a screen into a dead line.
      bits = 0;
    } else if (platformHangupSignalled()) {
      bits &= static_cast<uint8_t>(~lineDcd);
    }
    return bits;
  }
  // The key wait asks for the carrier on every pass: what modemInputs()
  // shows in its DCD bit, without working out the rest.
  bool carrier() const { return !lost_ && !platformHangupSignalled() && (farModemInputs() & lineDcd) != 0; }
  bool clearToSend() const { return (modemInputs() & lineCts) != 0; }
  bool dataSetReady() const { return (modemInputs() & lineDsr) != 0; }
  bool ringIndicator() const { return (modemInputs() & lineRi) != 0; }

  bool inputReady() const { return !in_.empty(); }
  // The hardware in front takes a flood at its pace and will look again by
  // itself: meanwhile more arriving at the far side does not wake the idle
  // loop (the next service reads it).
  void holdInput(bool held) { inputHeld_ = held; }
  // The next received byte; 0 when none.
  uint8_t takeInput();
  uint8_t peekInput() const { return in_.empty() ? 0 : in_.front(); }

  // Queues one byte for the far side. A line never refuses a byte; its
  // buffer is bounded by clear-to-send and by the drivers' own rings. After
  // the carrier is lost bytes are dropped.
  void send(uint8_t byte) {
    // Every byte the UART sends comes here: the common case, a byte that
    // goes out as it is, is inline.
    if (plainOutput()) {
      out_.push_back(byte);
      // A full buffer holds clear-to-send low until it is written (a write
      // counts as a change).
      if (out_.size() >= outputLimit) flushOutput();
      return;
    }
    sendEncoded(byte);
  }
  bool outputRoom() const { return out_.size() < outputLimit; }
  bool outputEmpty() const { return out_.empty(); }

  // A caller whose terminal speaks UTF-8: output is translated from code
  // page 437 and input back to it.
  void setUtf8(bool on) {
    utf8_ = on;
    notePlain();
  }
  bool utf8() const { return utf8_; }

  // Takes the terminal's next cursor-position report out of the input
  // (the door asks for one to learn the caller's character set).
  // holdAcrossReads: put a report split across reads together, until
  // stopHoldingCursorReport.
  void watchCursorReports(bool holdAcrossReads, int count) { catcher_.watch(holdAcrossReads, count); }
  void stopHoldingCursorReport();
  const CursorReportCatcher& cursorReport() const { return catcher_; }

  // Discards what the caller has sent: what the line read ahead, and what
  // waits at the device at this moment (the keys typed before the door
  // started sit there, since nothing read them). That is taken in through
  // the protocol first, so that a telnet negotiation among it is answered
  // and stays in step; only data is discarded. Bounded, so that a caller
  // who keeps sending cannot hold the purge.
  void purgeInput();
  static constexpr size_t purgeLimit = 16 * inputLimit;

  void purgeOutput() {
    out_.clear();
    changed();
  }

  // Counts the changes that the hardware in front of the line must look
  // at: input arriving or purged, the room for output coming or going, the
  // modem inputs moving, the line lost. The device's own inputs are read
  // when the line is serviced, and every service counts as a change. The
  // UART steps against its line only when this moved (or it has a byte to
  // send, or a register access asks for it). The hang-up signal is not
  // counted here: the hardware reads platformHangupSignalled() itself.
  uint32_t changes() const { return changes_; }

  // Speed and framing in the UART's terms: the divisor of the 115200 bit/s
  // clock and the line control bits 0-5 (word length, stop bits, parity).
  virtual void setFraming(uint16_t divisor, uint8_t lineControl);
  // DTR and RTS from the modem control register.
  virtual void setModemControl(bool dtr, bool rts);

  // Whether the UART in front of the line paces what it receives (at one
  // character per character time, after a burst), and the slowest rate it
  // paces at whatever its divisor says. A socket or a pipe has no rate of
  // its own, and the rate a BBS reports is often a fiction (DOOR.SYS may
  // say 0, which becomes 300): such lines are paced at no less than
  // 38,400 bit/s. A serial device's rate is real; it is paced at the
  // programmed rate, as its own hardware is.
  virtual bool receivePaced() const { return true; }
  virtual uint32_t receivePaceFloor() const { return 38400; }

  // Writes out the buffered output, for as long as the far side keeps
  // taking it: a drain ends when the output is out, when the far side has
  // taken nothing for stallLimitMs (counted from its last progress, which
  // may be older than the drain), signalDrainMs after a hang-up signal,
  // after maxMs in all, or at once when the carrier is gone.
  void drain(uint32_t maxMs = UINT32_MAX);
  // How long output has been waiting that the far side does not take (0
  // when none waits), in milliseconds of the host's clock.
  uint64_t stalledMs() const;
  // Puts the device back as it was found (terminal modes, descriptor
  // flags) and closes what the line opened. The last thing at exit.
  virtual void release() {}

  // The descriptor the caller's bytes arrive on, or -1.
  virtual int descriptor() const { return -1; }
  // The descriptor the caller's bytes leave on (the same for all but
  // standard input and output), or -1.
  virtual int outputDescriptor() const { return descriptor(); }

  // IdleSource.
  void flushOutput() override;
  int inputFd() const override;
  int outputFd() const override;
  void service() override;
  bool inputWaiting() const override { return inputReady(); }

 protected:
  // Waits for the caller where the line takes one; false when none came
  // (the line then has no carrier).
  virtual bool answer() { return true; }
  // Takes in what the far side sent, without waiting; calls received().
  virtual void readFarSide() {}
  // Writes from the front of out_ as much as the far side takes without
  // waiting and erases it; false when the far side is gone.
  virtual bool writeFarSide(std::vector<uint8_t>& out) = 0;
  // Waits up to ms until the far side can take output; false when it
  // cannot wait (nothing to wait on).
  virtual bool waitWritable(uint32_t ms) { (void)ms; return false; }
  virtual int farInputFd() const { return -1; }
  virtual int farOutputFd() const { return -1; }
  // Modem inputs from the device (LineModemInput bits), for lines that have
  // them; the others show a modem that is always ready.
  virtual uint8_t farModemInputs() const { return lineCts | lineDsr | lineDcd; }
  // Takes one outgoing byte into out_ (a protocol may escape it). A line
  // that overrides it says so with encodesOutput().
  virtual void encode(uint8_t byte) { out_.push_back(byte); }
  void encodesOutput() {
    encodes_ = true;
    notePlain();
  }

  void received(const uint8_t* data, size_t size);
  // Something that changes() counts happened.
  void changed() {
    ++changes_;
    platformLineChangePending = 1;
  }
  size_t inputSpace() const { return in_.size() < inputLimit ? inputLimit - in_.size() : 0; }
  // The far side is read only while this is true (see owedLimit).
  bool readingAllowed() const { return out_.size() < owedLimit; }
  void lose();
  bool lost() const { return lost_; }

  std::vector<uint8_t> out_;

 private:
  // Whether output goes out as it is: neither translated, nor encoded, nor
  // lost. Kept in one flag, set whenever one of them changes, as every
  // byte sent asks.
  bool plainOutput() const { return plain_; }
  void notePlain() { plain_ = !utf8_ && !encodes_ && !lost_; }
  bool plain_ = true;
  void sendEncoded(uint8_t byte);
  bool encodes_ = false;
  // Puts bytes the caller sent into the input, in code page 437.
  void take(const uint8_t* data, size_t size);

  std::deque<uint8_t> in_;
  bool utf8_ = false;
  Utf8Encoder encoder_;
  Utf8Decoder decoder_;
  CursorReportCatcher catcher_;
  std::string translated_;
  bool lost_ = false;
  bool active_ = false;
  bool inputHeld_ = false;
  uint32_t changes_ = 0;
  // When the waiting output last moved (or began to wait).
  uint64_t progressMs_ = 0;
};

// The chips on the near side of the lines (the emulated PC's UARTs) hear
// through this of a line going into use (its chip now steps with the
// machine) and of a line's service, after which what came in reaches the
// chip and its interrupt the driver. The lines know nothing more of them.
struct LineWatcher {
  void (*activated)(const Line* line) = nullptr;
  bool (*serviced)() = nullptr;
};
void platformSetLineWatcher(const LineWatcher& watcher);
