/*
 * Runs a line over a serial device or a pty. The constructor opens, checks and locks the device
 * and probes for modem lines; answer saves the terminal modes and switches to raw. Divisor and
 * line control are kept in fields, so a change made before answer waits there and a later one is
 * applied straight away. service refreshes the modem bits first, and release restores the modes,
 * unlocks and leaves the close to FdLine.
 */
#include "platform/lines/line_tty.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/lines/uart_registers.h"

namespace {
struct StandardRate {
  uint32_t rate;
  speed_t code;
};
constexpr StandardRate standardRates[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},     {150, B150},
    {200, B200},     {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200},
};

constexpr tcflag_t wordLengths[] = {CS5, CS6, CS7, CS8};

// Sets code only on a match; on false it keeps the value it came with.
bool standardCode(uint32_t rate, speed_t& code) {
  for (const StandardRate& r : standardRates) {
    if (r.rate == rate) {
      code = r.code;
      return true;
    }
  }
  return false;
}

int openDevice(const std::string& path, std::string& error) {
  // O_NONBLOCK stays on for the reads and writes too, so answer here has no need of
  // takeDescriptors.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return -1;
  }
  if (!isatty(fd)) {
    error = path + " is not a terminal";
    close(fd);
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = path + " is in use by another program";
    close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

unsigned platformTtyFramingFlags(uint8_t lineControl) {
  // 0x1A, for example, gives CS7 and PARENB without PARODD: seven bits, even parity, one stop bit.
  tcflag_t flags = wordLengths[lineControl & uartLcrWordLengthMask];
  if (lineControl & uartLcrTwoStopBits) flags |= CSTOPB;
  if (lineControl & uartLcrParityEnable) {
    flags |= PARENB;
    if (!(lineControl & uartLcrEvenParity)) flags |= PARODD;
    // Stick parity: mark when the even bit is clear, space when it is set.
    if (lineControl & uartLcrStickParity) flags |= CMSPAR;
  }
  return static_cast<unsigned>(flags);
}

TtyLine::TtyLine(const std::string& path, std::string& error) : FdLine(-1, -1, true), path_(path) {
  const int fd = openDevice(path, error);
  if (fd < 0) return;
  // One descriptor serves both directions; FdLine::release compares the two and closes it once.
  readFd_ = writeFd_ = fd;
  dcdBit_ = TIOCM_CAR;
  ctsBit_ = TIOCM_CTS;
  dsrBit_ = TIOCM_DSR;
  riBit_ = TIOCM_RNG;
  // A pty answers TIOCMGET with an error: it has no modem lines.
  modemLines_ = ioctl(fd, TIOCMGET, &modemBits_) == 0;
}

void TtyLine::readModemLines() {
  if (modemLines_ && readFd_ >= 0) ioctl(readFd_, TIOCMGET, &modemBits_);
}

bool TtyLine::answer() {
  if (readFd_ < 0) return false;
  termios modes{};
  if (tcgetattr(readFd_, &modes) == 0) {
    savedModes_.assign(reinterpret_cast<const char*>(&modes), sizeof modes);
    modesTaken_ = true;
  }
  applyModes();
  readModemLines();
  return true;
}

void TtyLine::applyModes() {
  // Without saved modes nothing is changed, as release could not put them back.
  if (readFd_ < 0 || !modesTaken_) return;
  termios modes{};
  if (tcgetattr(readFd_, &modes) != 0) return;
  cfmakeraw(&modes);
  modes.c_cflag |= CREAD;
  // CLOCAL off: the door must see the carrier drop. HUPCL off: leaving
  // must not hang up the caller, who goes back to the BBS.
  modes.c_cflag &= ~(CLOCAL | HUPCL);
  if (modemLines_) modes.c_cflag |= CRTSCTS;
  // cfmakeraw has set CS8, whose bits include those of CS7: without this clearing, a shorter word
  // length would have no effect.
  modes.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  modes.c_cflag |= platformTtyFramingFlags(lineControl_);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  uint32_t rate = 0;
  speed_t code = B0;
  bool custom = false;
  // Divisor 0 leaves the speed as the device had it.
  if (divisor_ != 0) {
    // Rounded to the nearest rate. Divisor 12 gives 9600 exactly and has a constant; 7 gives 16457
    // with a remainder and 5 gives 23040, which has no constant, so both are custom.
    rate = (uartClockRate + divisor_ / 2) / divisor_;
    custom = !(uartClockRate % divisor_ == 0 && standardCode(rate, code));
    // The custom rate goes on after the other modes, below.
    if (!custom) {
      cfsetispeed(&modes, code);
      cfsetospeed(&modes, code);
    }
  }
  tcsetattr(readFd_, TCSANOW, &modes);
  // This reads the modes back and changes just the speed, so the framing set above survives.
  if (custom) platformTtySetCustomRate(readFd_, rate);
}

void TtyLine::setFraming(uint16_t divisor, uint8_t lineControl) {
  divisor_ = divisor;
  lineControl_ = lineControl;
  applyModes();
}

void TtyLine::setModemControl(bool dtr, bool rts) {
  if (modemLines_ && readFd_ >= 0) {
    // Read-modify-write: only DTR and RTS are ours to change.
    int bits = 0;
    if (ioctl(readFd_, TIOCMGET, &bits) == 0) {
      bits = dtr ? (bits | TIOCM_DTR) : (bits & ~TIOCM_DTR);
      bits = rts ? (bits | TIOCM_RTS) : (bits & ~TIOCM_RTS);
      ioctl(readFd_, TIOCMSET, &bits);
    }
  }
  Line::setModemControl(dtr, rts);
}

void TtyLine::service() {
  if (active()) readModemLines();
  Line::service();
}

void TtyLine::release() {
  // The modes go back while the descriptor is still open; FdLine::release closes it and sets it to
  // -1, so a second release does nothing here.
  if (modesTaken_ && readFd_ >= 0 && savedModes_.size() == sizeof(termios)) {
    termios modes{};
    std::memcpy(&modes, savedModes_.data(), sizeof modes);
    // As found, except that the close must not drop DTR under the caller.
    modes.c_cflag &= ~HUPCL;
    tcsetattr(readFd_, TCSANOW, &modes);
    modesTaken_ = false;
  }
  if (readFd_ >= 0) flock(readFd_, LOCK_UN);
  FdLine::release();
}
