#include "platform/line_telnet.h"

#include <cstddef>  // libtelnet.h uses size_t without including it
#include <libtelnet.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/idle.h"
#include "platform/screen.h"

namespace {
// What the door supports: it echoes and suppresses go-ahead itself, and
// both sides may send binary.
const telnet_telopt_t telnetOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

constexpr uint8_t cr = 13;
constexpr uint8_t lf = 10;
constexpr uint32_t answerPollMs = 250;

// "127.0.0.1:2323" or "[::1]:2323": where a socket is bound or connected.
std::string addressText(int fd, bool peer) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  auto* a = reinterpret_cast<sockaddr*>(&address);
  if ((peer ? getpeername(fd, a, &size) : getsockname(fd, a, &size)) != 0) return "?";
  char host[NI_MAXHOST] = "";
  char service[NI_MAXSERV] = "";
  if (getnameinfo(a, size, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return "?";
  }
  const bool v6 = address.ss_family == AF_INET6;
  // Appended piece by piece: g++ 12 at -O3 warns falsely (restrict) about
  // a literal added in front of a string.
  std::string text = v6 ? "[" : "";
  text += host;
  text += v6 ? "]:" : ":";
  text += service;
  return text;
}

// A line on the sysop's screen, at its cursor, like the door's start-up
// messages.
void showOnSysopScreen(const std::string& text) {
  ScreenModel& screen = platformScreen();
  screen.write(text);
  screen.lineEnd();
}
}  // namespace

TelnetLine::TelnetLine(const std::string& host, uint16_t port, std::string& error) : FdLine(-1, -1, true) {
  encodesOutput();
  const std::string where = (host.empty() ? std::string("127.0.0.1") : host);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int rc = getaddrinfo(where.c_str(), service.c_str(), &hints, &found); rc != 0) {
    error = "cannot resolve " + where + ": " + gai_strerror(rc);
    return;
  }
  int lastErrno = 0;
  for (addrinfo* a = found; a && listenFd_ < 0; a = a->ai_next) {
    // Non-blocking: the door waits for its caller in its idle loop (the
    // sysop's screen alive, a signal ending the wait), never inside accept.
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      lastErrno = errno;
      continue;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 1) == 0) {
      listenFd_ = fd;
    } else {
      lastErrno = errno;
      close(fd);
    }
  }
  freeaddrinfo(found);
  if (listenFd_ < 0) error = "cannot listen on " + where + ":" + service + ": " + std::strerror(lastErrno);
}

TelnetLine::TelnetLine(int connectedFd) : FdLine(connectedFd, connectedFd, true), inherited_(true) {
  encodesOutput();
  telnet_ = telnet_init(telnetOptions, onEvent, 0, this);
}

TelnetLine::~TelnetLine() {
  if (telnet_) telnet_free(telnet_);
  if (listenFd_ >= 0) close(listenFd_);
}

uint16_t TelnetLine::localPort() const {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (listenFd_ < 0 || getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

void TelnetLine::acceptCaller() {
  if (listenFd_ < 0 || connected()) return;
  const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  // One caller per run: nobody else may connect.
  close(listenFd_);
  listenFd_ = -1;
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  readFd_ = writeFd_ = fd;
  showOnSysopScreen("Telnet caller from " + addressText(fd, true));
  changed();  // carrier
  telnet_ = telnet_init(telnetOptions, onEvent, 0, this);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
}

bool TelnetLine::answer() {
  if (inherited_) {
    takeDescriptors();
    return connected();
  }
  // The sysop's screen stays alive while the door waits for its caller; a
  // SIGTERM or SIGHUP ends the wait.
  if (listening() && !connected()) showOnSysopScreen("Waiting for a telnet caller on " + addressText(listenFd_, false));
  while (listening() && !connected() && !platformHangupSignalled()) {
    acceptCaller();
    if (!connected()) platformIdle(answerPollMs);
  }
  return connected();
}

void TelnetLine::readFarSide() {
  if (!connected()) {
    // The idle loop's wait saw no caller at the listener.
    if (polledInputEvents() != 0) acceptCaller();
    return;
  }
  FdLine::readFarSide();
}

void TelnetLine::encode(uint8_t byte) {
  if (!telnet_) return;
  const char c = static_cast<char>(byte);
  telnet_send(telnet_, &c, 1);
}

void TelnetLine::consume(const uint8_t* data, size_t size) {
  if (telnet_) telnet_recv(telnet_, reinterpret_cast<const char*>(data), size);
}

void TelnetLine::onEvent(telnet_t* telnet, telnet_event_t* event, void* self) {
  (void)telnet;
  TelnetLine& line = *static_cast<TelnetLine*>(self);
  switch (event->type) {
    case TELNET_EV_DATA: {
      const auto* bytes = reinterpret_cast<const uint8_t*>(event->data.buffer);
      for (size_t i = 0; i < event->data.size; ++i) {
        const uint8_t b = bytes[i];
        // The state survives across reads: a CR may end one read and its
        // NUL or LF begin the next.
        const bool drop = line.afterCr_ && (b == 0 || b == lf);
        line.afterCr_ = b == cr;
        if (!drop) line.received(&b, 1);
      }
      break;
    }
    case TELNET_EV_SEND: {
      const auto* bytes = reinterpret_cast<const uint8_t*>(event->data.buffer);
      line.out_.insert(line.out_.end(), bytes, bytes + event->data.size);
      break;
    }
    case TELNET_EV_COMPRESS:
      // A caller has no business compressing what it sends to a door; the
      // stream would no longer be bounded by what one read brings.
      if (event->compress.state) line.lose();
      break;
    case TELNET_EV_ERROR:
      // A client that breaks the protocol is treated as gone.
      line.lose();
      break;
    default: break;
  }
}

void TelnetLine::release() {
  if (listenFd_ >= 0) {
    close(listenFd_);
    listenFd_ = -1;
  }
  // The BBS goes on with a caller it handed over; only a caller this door
  // took itself is hung up.
  if (connected() && !inherited_) {
    // FIN after the last byte; what the caller still sends is read away so
    // that the close does not reset the connection under our last output.
    shutdown(readFd_, SHUT_WR);
    // Bounded: a caller who keeps sending must not keep the door here.
    char discard[4096];
    for (int i = 0; i < 16 && read(readFd_, discard, sizeof discard) > 0; ++i) {
    }
  }
  FdLine::release();
}
