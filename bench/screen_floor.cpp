// The floor of the first screen: a program that writes the bytes of a
// screen (a file, as the door reads its screen file) to its line in one
// piece, then stays until the caller leaves, as the door does.
#include <cerrno>
#include <vector>

#include "floor_line.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screen_floor FILE\n");
    return 2;
  }
  const FloorLine line = floorOpenLine();
  const int fd = open(argv[1], O_RDONLY);
  std::vector<char> bytes;
  char buffer[65536];
  for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  if (fd >= 0) close(fd);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(line.writeFd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 1;
    done += static_cast<size_t>(n);
  }
  while (read(line.readFd, buffer, sizeof buffer) > 0) {
  }
  return 0;
}
