#pragma once
// The line of a floor program: the least a program must do to reach the
// caller on the line that SCRAWLMARK_COM1 names, the same setting the door
// reads (socket:FD, tty:PATH, telnet:HOST:PORT, or stdio). The floor
// programs measure what the line itself costs, so they do nothing more.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

struct FloorLine {
  int readFd = -1;
  int writeFd = -1;
  bool telnet = false;
};

inline FloorLine floorOpenLine() {
  FloorLine line;
  const char* v = std::getenv("SCRAWLMARK_COM1");
  const std::string setting = v ? v : "stdio";
  if (setting.rfind("socket:", 0) == 0) {
    line.readFd = line.writeFd = std::atoi(setting.c_str() + 7);
  } else if (setting.rfind("tty:", 0) == 0) {
    const int fd = open(setting.c_str() + 4, O_RDWR | O_NOCTTY);
    termios modes{};
    if (fd >= 0 && tcgetattr(fd, &modes) == 0) {
      cfmakeraw(&modes);
      tcsetattr(fd, TCSANOW, &modes);
    }
    line.readFd = line.writeFd = fd;
  } else if (setting.rfind("telnet:", 0) == 0) {
    const std::string where = setting.substr(7);
    const size_t colon = where.rfind(':');
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(std::atoi(where.c_str() + colon + 1)));
    inet_pton(AF_INET, where.substr(0, colon).c_str(), &a.sin_addr);
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0) {
      std::perror("floor: listen");
      std::exit(1);
    }
    const int fd = accept(listener, nullptr, nullptr);
    close(listener);
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    line.readFd = line.writeFd = fd;
    line.telnet = true;
  } else {
    line.readFd = 0;
    line.writeFd = 1;
  }
  if (line.readFd < 0) {
    std::perror("floor: line");
    std::exit(1);
  }
  return line;
}
