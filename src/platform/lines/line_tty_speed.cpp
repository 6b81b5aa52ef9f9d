// Rates without a Bnnn constant need the kernel's termios2, whose header
// cannot be included together with <termios.h>; so it lives alone here.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdint>

bool platformTtySetCustomRate(int fd, uint32_t rate) {
  struct termios2 modes {};
  if (ioctl(fd, TCGETS2, &modes) != 0) return false;
  modes.c_cflag &= ~CBAUD;
  modes.c_cflag |= BOTHER;
  modes.c_cflag &= ~(CBAUD << IBSHIFT);
  modes.c_cflag |= BOTHER << IBSHIFT;
  modes.c_ospeed = rate;
  modes.c_ispeed = rate;
  return ioctl(fd, TCSETS2, &modes) == 0;
}

uint32_t platformTtyRate(int fd) {
  struct termios2 modes {};
  if (ioctl(fd, TCGETS2, &modes) != 0) return 0;
  return modes.c_ospeed;
}
