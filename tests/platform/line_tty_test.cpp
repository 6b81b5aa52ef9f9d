#include "platform/line_tty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "line_test_io.h"

namespace {
class PtyPair : public ::testing::Test {
 protected:
  void SetUp() override {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    path = ptsname(master);
  }
  void TearDown() override {
    if (master >= 0) close(master);
  }

  std::string readMaster(size_t want) { return readSome(master, want); }

  int master = -1;
  std::string path;
};

TEST_F(PtyPair, RawBytesBothWaysAndCarrierIsTheOtherSide) {
  std::string error;
  TtyLine line(path, error);
  ASSERT_GE(line.descriptor(), 0) << error;
  EXPECT_FALSE(line.hasModemLines());
  // No hardware paces a pty: its reception is paced as a socket's is.
  EXPECT_EQ(line.receivePaceFloor(), 38400u);
  line.activate();
  termios modes{};
  ASSERT_EQ(tcgetattr(line.descriptor(), &modes), 0);
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(modes.c_cflag & CLOCAL, 0u);

  // No translation either way: CR, LF and control bytes pass as they are.
  ASSERT_EQ(write(master, "a\r\n\x03\x7f", 5), 5);
  EXPECT_EQ(takeInput(line, 5), "a\r\n\x03\x7f");
  for (char c : std::string("x\r\n")) line.send(static_cast<uint8_t>(c));
  line.flushOutput();
  EXPECT_EQ(readMaster(3), "x\r\n");

  close(master);
  master = -1;
  takeInput(line, 1);
  EXPECT_FALSE(line.carrier());
  line.release();
}

TEST_F(PtyPair, SpeedAndFramingFollowTheUart) {
  std::string error;
  TtyLine line(path, error);
  ASSERT_GE(line.descriptor(), 0) << error;
  line.activate();
  const int fd = line.descriptor();
  termios modes{};

  line.setFraming(12, 0x03);  // 9600, 8N1
  ASSERT_EQ(tcgetattr(fd, &modes), 0);
  EXPECT_EQ(cfgetospeed(&modes), B9600);
  EXPECT_EQ(modes.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(modes.c_cflag & (PARENB | CSTOPB), 0u);

  // A pty keeps 8 data bits and no parity whatever it is told, but it
  // keeps the stop bits and the parity kind, which show the rest.
  line.setFraming(384, 0x1E);  // 300, 7 data bits, even parity, 2 stop bits
  ASSERT_EQ(tcgetattr(fd, &modes), 0);
  EXPECT_EQ(cfgetospeed(&modes), B300);
  EXPECT_EQ(modes.c_cflag & (PARODD | CMSPAR | CSTOPB), tcflag_t(CSTOPB));

  line.setFraming(0x0B, 0x2B);  // 115200 / 11 has no constant; mark parity
  EXPECT_EQ(platformTtyRate(fd), 10473u);
  ASSERT_EQ(tcgetattr(fd, &modes), 0);
  EXPECT_EQ(modes.c_cflag & (PARODD | CMSPAR | CSTOPB), tcflag_t(PARODD | CMSPAR));
  line.release();
}

TEST_F(PtyPair, DeviceIsLockedAndItsModesComeBack) {
  termios before{};
  {
    const int slave = open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    close(slave);
  }
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  std::string error;
  TtyLine line(path, error);
  ASSERT_GE(line.descriptor(), 0) << error;
  line.activate();

  TtyLine second(path, error);
  EXPECT_LT(second.descriptor(), 0);
  EXPECT_EQ(error, path + " is in use by another program");

  line.release();
  TtyLine again(path, error);
  ASSERT_GE(again.descriptor(), 0) << error;  // the lock went with the release
  termios after{};
  ASSERT_EQ(tcgetattr(again.descriptor(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  again.release();
}

TEST(TtyLineTest, LineControlBitsBecomeControlFlags) {
  const struct {
    uint8_t lineControl;
    tcflag_t flags;
  } cases[] = {
      {0x03, CS8},
      {0x00, CS5},
      {0x01, CS6},
      {0x1A, CS7 | PARENB},            // 7E1
      {0x0F, CS8 | CSTOPB | PARENB | PARODD},  // 8O2
      {0x2B, CS8 | PARENB | PARODD | CMSPAR},  // mark
      {0x3B, CS8 | PARENB | CMSPAR},           // space
      {0x13, CS8},                     // even bit without parity enable: none
  };
  for (const auto& c : cases) EXPECT_EQ(platformTtyFramingFlags(c.lineControl), c.flags) << std::hex << int(c.lineControl);
}

TEST(TtyLineTest, PathThatIsNoTerminalOrMissingIsAClearError) {
  std::string error;
  TtyLine notATerminal("/dev/null", error);
  EXPECT_LT(notATerminal.descriptor(), 0);
  EXPECT_EQ(error, "/dev/null is not a terminal");
  TtyLine missing("/dev/no-such-tty", error);
  EXPECT_EQ(error, "cannot open /dev/no-such-tty: No such file or directory");
}
}  // namespace
