// The floor of the echo latency: a program that does nothing but echo what
// the caller types on its line, the way the door's line editor shows it (a
// letter as itself, a backspace as BS space BS). On a telnet line it steps
// over the caller's commands (IAC and what follows) and answers none.
#include <cerrno>

#include "floor_line.h"

int main() {
  const FloorLine line = floorOpenLine();
  unsigned char in[4096];
  char out[3 * sizeof in];
  // Telnet commands from the caller: 1 after IAC, 2 before an option byte.
  int telnetState = 0;
  for (;;) {
    const ssize_t n = read(line.readFd, in, sizeof in);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    size_t used = 0;
    for (ssize_t i = 0; i < n; ++i) {
      const unsigned char c = in[i];
      if (telnetState == 1) {
        // WILL, WONT, DO and DONT name an option; IAC IAC is a 255.
        telnetState = c >= 251 && c <= 254 ? 2 : 0;
        if (c != 255) continue;
      } else if (telnetState == 2) {
        telnetState = 0;
        continue;
      } else if (line.telnet && c == 255) {
        telnetState = 1;
        continue;
      }
      if (c == 8) {
        out[used++] = 8;
        out[used++] = ' ';
        out[used++] = 8;
      } else {
        out[used++] = static_cast<char>(c);
        if (line.telnet && c == 255) out[used++] = static_cast<char>(c);
      }
    }
    if (used > 0 && write(line.writeFd, out, used) != static_cast<ssize_t>(used)) return 0;
  }
}
