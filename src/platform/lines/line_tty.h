#pragma once
// A tty device with a modem (or a pty standing in for one). The device is
// taken properly: opened without becoming the controlling terminal and
// without waiting for carrier, checked to be a terminal, locked against
// other programs, its modes saved and put back at release. While in use it
// is raw, with speed and framing from the UART's divisor and line control,
// DTR and RTS from its modem control register, and DCD and CTS read from
// the modem lines. CLOCAL stays off so that a dropped carrier is seen.
// A pty has no modem lines: there, carrier means the other side is open.
#include <string>

#include "platform/lines/line_fd.h"

class TtyLine : public FdLine {
 public:
  // On failure the line is unusable and error says why.
  TtyLine(const std::string& path, std::string& error);

  void setFraming(uint16_t divisor, uint8_t lineControl) override;
  void setModemControl(bool dtr, bool rts) override;
  void release() override;
  void service() override;
  bool hasModemLines() const { return modemLines_; }
  // A serial device's rate is real; a pty (no modem lines) has none, like
  // a socket.
  uint32_t receivePaceFloor() const override { return modemLines_ ? 0 : Line::receivePaceFloor(); }
  // The modem lines move without the descriptor showing it (the kernel
  // hangs the line up when DCD drops, but CTS, DSR and RI only change):
  // a door waiting on a modem looks at them at least once a second.
  uint64_t dueInNs() const override { return modemLines_ ? 1'000'000'000ull : FdLine::dueInNs(); }

 protected:
  bool answer() override;
  uint8_t farModemInputs() const override {
    if (!modemLines_) return lineCts | lineDsr | lineDcd;
    return static_cast<uint8_t>(((modemBits_ & dcdBit_) ? lineDcd : 0) | ((modemBits_ & ctsBit_) ? lineCts : 0) |
                                ((modemBits_ & dsrBit_) ? lineDsr : 0) | ((modemBits_ & riBit_) ? lineRi : 0));
  }

 private:
  void readModemLines();
  void applyModes();

  std::string path_;
  std::string savedModes_;  // the device's termios as found, byte for byte
  bool modesTaken_ = false;
  bool modemLines_ = false;
  int modemBits_ = 0;
  int dcdBit_ = 0, ctsBit_ = 0, dsrBit_ = 0, riBit_ = 0;
  uint16_t divisor_ = 0;
  uint8_t lineControl_ = 0x03;
};

// The termios control flags (word length, stop bits, parity) for the
// UART's line control bits.
unsigned platformTtyFramingFlags(uint8_t lineControl);

// Sets a rate that has no Bnnn constant (termios2), on a descriptor whose
// other modes are already set; false when the device refuses it.
bool platformTtySetCustomRate(int fd, uint32_t rate);
// The rate a descriptor is set to, in bits per second (termios2), or 0.
uint32_t platformTtyRate(int fd);
