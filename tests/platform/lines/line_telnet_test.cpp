#include "platform/lines/line_telnet.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "line_test_io.h"
#include "platform/terminal/screen.h"
#include "line_test_signals.h"

namespace {
constexpr char iac = '\xFF';

// The caller's side: a bare TCP client that speaks just enough telnet.
class TelnetClient {
 public:
  explicit TelnetClient(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~TelnetClient() { hangUp(); }
  bool connected() const { return connected_; }
  void send(const std::string& bytes) { ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // Reads until `want` bytes came, or two seconds passed.
  std::string receive(size_t want) { return readSome(fd_, want); }
  void hangUp() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

TEST(TelnetLineTest, TakesOneCallerNegotiatesAndEscapes) {
  LineSignalsGuard signals;
  platformInstallLineSignals();
  std::string error;
  TelnetLine line("", 0, error);
  ASSERT_TRUE(line.listening()) << error;
  EXPECT_FALSE(line.carrier());  // nobody yet

  TelnetClient client(line.localPort());
  ASSERT_TRUE(client.connected());
  line.activate();
  ASSERT_TRUE(line.carrier());
  EXPECT_FALSE(line.listening());  // one caller per run
  line.flushOutput();
  const std::string offers = client.receive(12);
  EXPECT_EQ(offers, std::string("\xFF\xFB\x01\xFF\xFB\x03\xFF\xFB\x00\xFF\xFD\x00", 12));

  // The client's answers, data with an escaped IAC, and Enter as CR NUL
  // and as CR LF, the second split across two reads.
  client.send(std::string("\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x00", 9) + "a" + iac + iac + "b\r" + '\0' + "c\r");
  EXPECT_EQ(takeInput(line, 6), "a\xFF" "b\rc\r");
  client.send("\nd\r\r");
  EXPECT_EQ(takeInput(line, 3), "d\r\r");  // the LF of the split CR LF is gone

  line.send(0xFF);
  line.send('x');
  line.flushOutput();
  EXPECT_EQ(client.receive(3), "\xFF\xFFx");

  client.hangUp();
  takeInput(line, 1);
  EXPECT_FALSE(line.carrier());
  line.release();
}

TEST(TelnetLineTest, SysopsScreenShowsWhereItListensAndWhoCame) {
  LineSignalsGuard signals;
  platformInstallLineSignals();
  platformScreen().reset();
  std::string error;
  TelnetLine line("127.0.0.1", 0, error);
  ASSERT_TRUE(line.listening()) << error;
  const uint16_t port = line.localPort();
  TelnetClient client(port);
  ASSERT_TRUE(client.connected());
  line.activate();
  EXPECT_EQ(platformScreen().rowText(1).rfind("Waiting for a telnet caller on 127.0.0.1:" + std::to_string(port) + " ", 0),
            0u)
      << platformScreen().rowText(1);
  EXPECT_EQ(platformScreen().rowText(2).rfind("Telnet caller from 127.0.0.1:", 0), 0u) << platformScreen().rowText(2);
  line.release();
  platformScreen().reset();
}

TEST(TelnetLineTest, PortInUseIsAClearError) {
  std::string error;
  TelnetLine first("127.0.0.1", 0, error);
  ASSERT_TRUE(first.listening()) << error;
  TelnetLine second("127.0.0.1", first.localPort(), error);
  EXPECT_FALSE(second.listening());
  EXPECT_EQ(error, "cannot listen on 127.0.0.1:" + std::to_string(first.localPort()) + ": Address already in use");
  TelnetLine nowhere("no.such.host.invalid", 23, error);
  EXPECT_FALSE(nowhere.listening());
  EXPECT_EQ(error.rfind("cannot resolve no.such.host.invalid: ", 0), 0u) << error;
}
}  // namespace

TEST(TelnetLineTest, InheritedSocketIsFramedWithoutNegotiating) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  TelnetLine line(pair[0]);
  line.activate();
  ASSERT_TRUE(line.carrier());
  // Output: IAC is doubled, and nothing but the data is sent.
  line.send(0xFF);
  line.send('A');
  line.flushOutput();
  char buffer[16];
  pollfd out{pair[1], POLLIN, 0};
  ASSERT_EQ(poll(&out, 1, 1000), 1);
  ASSERT_EQ(read(pair[1], buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), std::string("\xFF\xFF" "A"));
  // Input: commands are stripped, a doubled IAC is one 0xFF, CR NUL is CR.
  const std::string in = std::string("\xFF\xFB\x01" "x\xFF\xFF\r", 7) + std::string(1, '\0') + "y";
  ASSERT_EQ(write(pair[1], in.data(), in.size()), ssize_t(in.size()));
  pollfd p{pair[0], POLLIN, 0};
  poll(&p, 1, 1000);
  line.service();
  std::string got;
  while (line.inputReady()) got.push_back(static_cast<char>(line.takeInput()));
  EXPECT_EQ(got, "x\xFF\ry");
  line.release();
  close(pair[1]);
}
