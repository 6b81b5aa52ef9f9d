// A telnet caller who mixes commands into what it types, or hangs up in
// the middle of one: a real listener on the loopback address behind COM1's
// UART, a client socket as the caller.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "comm/port_layer.h"
#include "comm/uart_driver.h"
#include "door/input.h"
#include "platform/lines/line.h"
#include "platform/lines/line_telnet.h"
#include "platform/bios/multitasker_bios.h"
#include "platform/pc/pc_hardware.h"
#include "support/door_fixture.h"
#include "support/remote_line.h"
#include "support/saved_signals.h"

namespace {
constexpr char iac = '\xff';
constexpr char sb = '\xfa';
constexpr char se = '\xf0';
constexpr char nop = '\xf1';
constexpr char will = '\xfb';
constexpr char doOption = '\xfd';
constexpr char ttype = '\x18';
constexpr char echoOption = '\x01';

class HostileTelnetTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    ASSERT_TRUE(telnet.listening()) << error;
    client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(telnet.localPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // As at the door's start-up: a write to a caller who hung up fails
    // (SIGPIPE ignored) and counts as a lost carrier; and the key wait's
    // time slices, through DOS's idle interrupt, are what let lines read.
    platformInstallLineSignals();
    platformMultitaskerInstall();
    // The caller is waiting before the door raises DTR, so the listener
    // takes it at once when the port opens.
    connectCallerOnCom1(telnet);
    ASSERT_TRUE(telnet.connected());
  }
  void TearDown() override {
    disconnectCallerOnCom1();
    if (client >= 0) ::close(client);
    telnet.release();
    DoorTest::TearDown();
  }
  void callerSends(const std::string& bytes) const {
    ASSERT_EQ(::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  static std::string inputLine() {
    std::string s;
    doorInputLine(s);
    return s;
  }

  SavedLineSignals signals;
  std::string error;
  TelnetLine telnet{"127.0.0.1", 0, error};
  int client = -1;
};
}  // namespace

TEST_F(HostileTelnetTest, CommandsInsideALineAreStrippedAndAnEscapedIacIsADot) {
  callerSends(std::string{iac, doOption, echoOption, iac, will, ttype} + "Hel" + std::string{iac, nop} + "lo" +
              std::string{iac, sb, ttype, '\0'} + "xterm" + std::string{iac, se} + " wall" +
              std::string{iac, iac} + "\r\n" + "next\r" + std::string(1, '\0'));
  EXPECT_EQ(inputLine(), "Hello wall.");
  EXPECT_EQ(inputLine(), "next");
}

TEST_F(HostileTelnetTest, HangingUpInsideASubnegotiationEndsWithCode0) {
  callerSends("half" + std::string{iac, sb, ttype, '\0'} + "xte");
  ::close(client);
  client = -1;
  EXPECT_EXIT(inputLine(), ::testing::ExitedWithCode(0), "");
}
