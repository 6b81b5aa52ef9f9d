// The FOSSIL's purge of its input, as a door told the BBS set the FOSSIL up
// makes it at open: the keys a caller typed before the door started are
// waiting at the device, not yet read, and must go too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "line_test_io.h"
#include "platform/bios/fossil_driver.h"
#include "platform/lines/line_fd.h"
#include "platform/lines/line_telnet.h"
#include "platform/pc/pc_hardware.h"

namespace {
class LinePurge : public ::testing::Test {
 protected:
  void SetUp() override {
    platformResetPcHardware();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  }
  void TearDown() override {
    platformSetSerialLine(1, nullptr);
    if (pair[1] >= 0) close(pair[1]);
    platformResetPcHardware();
  }
  void callerSends(const std::string& bytes) const {
    ASSERT_EQ(write(pair[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  static CpuRegisters fossil(uint16_t ax) {
    CpuRegisters regs;
    regs.ax = ax;
    regs.dx = 0;
    platformFossilInterrupt(regs);
    return regs;
  }
  static bool inputAvailable() { return (fossil(0x0300).ah() & 0x01) != 0; }
  // What the line takes in once the caller sent more.
  static std::string nextInput(Line& line, size_t want) { return takeInput(line, want); }

  int pair[2] = {-1, -1};
};

TEST_F(LinePurge, KeysTypedBeforeTheDoorStartedAreDiscarded) {
  SocketLine line(pair[0]);
  platformSetSerialLine(1, &line);
  callerSends("sy");  // a stale answer, typed while the BBS started the door
  fossil(0x0900);     // purge output, then input: what the door's open does
  fossil(0x0A00);
  EXPECT_FALSE(inputAvailable());
  callerSends("n");
  EXPECT_EQ(nextInput(line, 1), "n");
  line.release();
}

TEST_F(LinePurge, TelnetNegotiationAmongThemIsAnsweredAndOnlyDataDiscarded) {
  TelnetLine line(pair[0]);
  platformSetSerialLine(1, &line);
  // Stale keys with a request to echo, and the start of a second request
  // that the purge cuts in two: decoding keeps the protocol in step.
  callerSends(std::string("ab\xFF\xFD\x01" "c\xFF", 7));
  fossil(0x0900);
  fossil(0x0A00);
  EXPECT_FALSE(inputAvailable());
  line.flushOutput();
  EXPECT_EQ(readSome(pair[1], 3), std::string("\xFF\xFB\x01", 3));  // WILL ECHO
  callerSends("\xFD\x03z");  // DO SUPPRESS-GO-AHEAD, then a key
  EXPECT_EQ(nextInput(line, 1), "z");
  line.flushOutput();
  EXPECT_EQ(readSome(pair[1], 3), std::string("\xFF\xFB\x03", 3));
  line.release();
}

TEST_F(LinePurge, AFloodIsDiscardedOnlyUpToTheLimit) {
  SocketLine line(pair[0]);
  platformSetSerialLine(1, &line);
  fcntl(pair[1], F_SETFL, O_NONBLOCK);
  const std::string flood(Line::purgeLimit + 8 * Line::inputLimit, 'f');
  size_t sent = 0;
  while (sent < flood.size()) {
    const ssize_t n = write(pair[1], flood.data() + sent, flood.size() - sent);
    ASSERT_GT(n, 0) << "the socket took only " << sent;
    sent += static_cast<size_t>(n);
  }
  fossil(0x0A00);
  EXPECT_FALSE(inputAvailable());
  // The purge returned with the rest still waiting at the device.
  EXPECT_EQ(nextInput(line, 1).substr(0, 1), "f");
  line.release();
}
}  // namespace
