#pragma once
// The far side of a line test: reading what the line wrote to a descriptor,
// and servicing a line until its input came.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/lines/line.h"

// Reads from fd until want bytes came, the other side closed, or timeoutMs
// passed.
inline std::string readSome(int fd, size_t want, int timeoutMs = 2000) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got.size() < want && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// Services the line until it has want bytes of input, or lost its carrier.
inline std::string takeInput(Line& line, size_t want) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (got.size() < want && line.carrier() && std::chrono::steady_clock::now() < end) {
    line.service();
    while (line.inputReady()) got += static_cast<char>(line.takeInput());
    if (got.size() < want) usleep(1000);
  }
  return got;
}
