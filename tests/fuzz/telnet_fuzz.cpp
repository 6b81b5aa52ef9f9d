// The telnet listener's decoding of what a caller sends: the input is the
// byte stream from a telnet client (data, IAC commands, negotiations,
// subnegotiations, CR LF and CR NUL line ends). Each input is one call: a
// real TelnetLine listens on the loopback address, a client connects and
// sends the input, and the line's reads and its telnet state machine turn
// it into the bytes the UART would get.
//
// What must hold: nothing comes out that was not sent (the decoded bytes
// are no more than the input), and a stream without IAC is passed through
// as it is, except that Enter as CR LF or CR NUL reaches the door as CR
// alone. (A client that starts a compressed stream, IAC SB COMPRESS2, is
// inflated by the telnet library and may yield more than it sent; such
// inputs are not held to the first rule.)
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>

#include "fuzz_support.h"
#include "platform/lines/line_telnet.h"

namespace {
[[noreturn]] void hostFailure(const char* what) {
  std::perror(what);
  std::abort();
}

int connectTo(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) hostFailure("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // libFuzzer's timer signal may interrupt the connect; it then goes on
    // by itself, and the socket turns writable once it is done.
    if (errno != EINTR) hostFailure("connect");
    pollfd p{fd, POLLOUT, 0};
    while (::poll(&p, 1, -1) < 0) {
      if (errno != EINTR) hostFailure("poll");
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) hostFailure("connect");
  }
  return fd;
}

// Closes with a reset, so that no connection waits in TIME_WAIT: a run makes
// hundreds of thousands of them.
void resetAndClose(int fd) {
  linger abortive{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  ::close(fd);
}

void sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) hostFailure("send");
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// The stream of a client that sends no commands, as the door must get it.
std::string withoutTelnetLineEnds(std::string_view sent) {
  std::string out;
  bool afterCr = false;
  for (char c : sent) {
    const bool drop = afterCr && (c == '\0' || c == '\n');
    afterCr = c == '\r';
    if (!drop) out.push_back(c);
  }
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzPrepare();
  const std::string_view sent = fuzzBytes(data, size);
  std::string error;
  TelnetLine line("127.0.0.1", 0, error);
  if (!line.listening()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  const int client = connectTo(line.localPort());
  line.activate();
  FUZZ_CHECK(line.connected());
  sendAll(client, sent);

  std::string got;
  // The loopback hands the bytes over within send(); the line has taken all
  // of them once nothing waits on its socket.
  for (int pass = 0; pass < 100000 && line.carrier(); ++pass) {
    line.service();
    while (line.inputReady()) got.push_back(static_cast<char>(line.takeInput()));
    int waiting = 0;
    if (::ioctl(line.descriptor(), FIONREAD, &waiting) != 0) hostFailure("FIONREAD");
    if (waiting == 0) break;
  }
  if (sent.find("\xff\xfa\x56") == std::string_view::npos) FUZZ_CHECK(got.size() <= sent.size());
  if (sent.find('\xff') == std::string_view::npos) FUZZ_CHECK(got == withoutTelnetLineEnds(sent));

  resetAndClose(client);
  line.release();
  return 0;
}
