// What waking up costs on this machine: a program that does nothing but wake
// as often as a door waiting for a key on the sysop's terminal does (once a
// second), polling its terminal and reading what comes. Beside
// the door's idle figure it shows how much of that is the wake-ups
// themselves, which the kernel and the machine charge for, not the door.
#include <poll.h>
#include <unistd.h>


int main() {
  pollfd terminal{STDIN_FILENO, POLLIN, 0};
  char buffer[256];
  for (;;) {
    terminal.revents = 0;
    // Once a second, as a waiting door with a sysop's screen.
    const int ready = poll(&terminal, 1, 1000);
    if (ready < 0) continue;
    if (terminal.revents & (POLLHUP | POLLERR | POLLNVAL)) return 0;
    if ((terminal.revents & POLLIN) && read(STDIN_FILENO, buffer, sizeof buffer) <= 0) return 0;
  }
}
