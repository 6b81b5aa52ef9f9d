#include "platform/lines/line_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/host/clock.h"
#include "platform/host/idle.h"
#include "support/memory_line.h"
#include "line_test_io.h"
#include "line_test_signals.h"

namespace {
class SocketPair : public ::testing::Test {
 protected:
  void SetUp() override {
    platformInstallLineSignals();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  }
  void TearDown() override {
    if (fds[1] >= 0) close(fds[1]);
  }
  int fds[2] = {-1, -1};
  LineSignalsGuard signals;
};

TEST_F(SocketPair, BytesGoBothWaysAndAHangUpIsALostCarrier) {
  SocketLine line(fds[0]);
  line.activate();
  EXPECT_EQ(line.descriptor(), fds[0]);
  ASSERT_EQ(write(fds[1], "ab\0c", 4), 4);
  EXPECT_EQ(takeInput(line, 4), std::string("ab\0c", 4));

  for (char c : std::string("out")) line.send(static_cast<uint8_t>(c));
  EXPECT_EQ(line.outputFd(), fds[0]);  // output waits for the idle loop
  line.flushOutput();
  EXPECT_EQ(readSome(fds[1], 3), "out");

  close(fds[1]);
  fds[1] = -1;
  line.service();
  EXPECT_FALSE(line.carrier());
  EXPECT_EQ(line.inputFd(), -1);  // a dead line no longer wakes the idle loop
  line.send('x');                 // dropped, and no SIGPIPE
  line.flushOutput();
  line.release();
}

TEST_F(SocketPair, FailedWriteIsALostCarrier) {
  SocketLine line(fds[0]);
  line.activate();
  shutdown(fds[1], SHUT_RD);
  close(fds[1]);
  fds[1] = -1;
  line.send('x');
  line.flushOutput();
  EXPECT_FALSE(line.carrier());
  line.release();
}

TEST_F(SocketPair, DrainGivesUpAfterItsTimeWhenTheCallerStopsReading) {
  SocketLine line(fds[0]);
  line.activate();
  // Fill the socket so that nothing more fits.
  const std::string chunk(Line::outputLimit, 'z');
  for (int i = 0; i < 256 && line.outputEmpty(); ++i) {
    for (char c : chunk) line.send(static_cast<uint8_t>(c));
  }
  ASSERT_FALSE(line.outputEmpty());
  const auto start = std::chrono::steady_clock::now();
  line.drain(150);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(140));
  EXPECT_LT(took, std::chrono::milliseconds(1000));
  EXPECT_TRUE(line.carrier());
  EXPECT_FALSE(line.clearToSend());  // a full buffer holds CTS low
  line.release();
}

TEST_F(SocketPair, ReleaseGivesTheDescriptorItsFlagsBack) {
  const int other = dup(fds[0]);
  ASSERT_GE(other, 0);
  {
    FdLine line(other, other, false);
    line.activate();
    EXPECT_NE(fcntl(other, F_GETFL) & O_NONBLOCK, 0);
    line.release();
  }
  EXPECT_EQ(fcntl(other, F_GETFL) & O_NONBLOCK, 0);
  close(other);
  close(fds[0]);
}

TEST(StdioLineTest, CallerOnStandardInputAndOutput) {
  int toChild[2];
  int fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    close(toChild[1]);
    close(fromChild[0]);
    platformInstallLineSignals();
    StdioLine line;
    line.activate();
    // Echo in upper case until the caller goes; exit 3 on a lost carrier.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (line.carrier() && std::chrono::steady_clock::now() < end) {
      line.service();
      while (line.inputReady()) line.send(static_cast<uint8_t>(toupper(line.takeInput())));
      line.flushOutput();
      usleep(1000);
    }
    line.release();
    _exit(line.carrier() ? 1 : 3);
  }
  close(toChild[0]);
  close(fromChild[1]);
  ASSERT_EQ(write(toChild[1], "hello", 5), 5);
  EXPECT_EQ(readSome(fromChild[0], 5), "HELLO");
  close(toChild[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  close(fromChild[0]);
}

// Keys on a pipe: while its writer is there they come at the line's pace;
// once it is gone, what it left is taken without a pace, the carrier stays
// until the door has had it all and waits idle, and then it goes.
TEST(PipeLineTest, WriterGoneIsAHangUpOnceTheKeysItLeftAreTaken) {
  for (bool writerStays : {true, false}) {
    SCOPED_TRACE(writerStays ? "writer stays" : "writer gone");
    LineSignalsGuard signals;
    platformInstallLineSignals();
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const std::string keys(3 * Line::inputLimit / 2, 'k');  // more than one read-ahead
    ASSERT_EQ(write(p[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    if (!writerStays) close(p[1]);
    FdLine line(p[0], open("/dev/null", O_WRONLY), true);
    line.activate();
    line.service();
    EXPECT_EQ(line.receivePaced(), writerStays);
    EXPECT_EQ(takeInput(line, keys.size()), keys);
    EXPECT_TRUE(line.carrier()) << "all taken, but the door has not waited yet";
    platformIdle(0);             // busy: the door delays, say
    EXPECT_TRUE(line.carrier());
    platformReleaseTimeSlice();  // a release that only yields
    EXPECT_TRUE(line.carrier());
    platformSetIdleDue(0);       // nothing else to wait for
    platformReleaseTimeSlice();  // the door waits with nothing to do
    EXPECT_EQ(line.carrier(), writerStays);
    EXPECT_EQ(line.inputFd(), writerStays ? p[0] : -1);  // an ended pipe no longer wakes the idle loop
    line.release();
    if (writerStays) close(p[1]);
  }
}

// A door that waits for a key with its next moment far off (the caller's
// time limit) sleeps until the soonest moment of any source. An ended pipe
// it has taken whole must not be such a moment 1.5 s away: the door has
// all the pipe will ever give, so the line is due at once and the carrier
// goes in that same wait.
TEST(PipeLineTest, AnEndedPipeTakenWholeHoldsNoIdleWait) {
  LineSignalsGuard signals;
  platformInstallLineSignals();
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], "k", 1), 1);
  close(p[1]);
  FdLine line(p[0], open("/dev/null", O_WRONLY), true);
  line.activate();
  EXPECT_EQ(takeInput(line, 1), "k");
  line.service();  // the end of file
  ASSERT_TRUE(line.carrier());
  // What the idle wait asks the line while it decides how long to sleep.
  struct Probe : IdleSource {
    const Line* line = nullptr;
    mutable uint64_t lineDueNs = UINT64_MAX;
    uint64_t dueInNs() const override {
      if (platformWaitingIdle()) lineDueNs = line->dueInNs();
      return UINT64_MAX;
    }
  } probe;
  probe.line = &line;
  platformAddIdleSource(&probe);
  platformSetIdleDue(platformClock().monotonicMs() + 60'000);
  platformReleaseTimeSlice();
  platformRemoveIdleSource(&probe);
  EXPECT_EQ(probe.lineDueNs, 0u);
  EXPECT_FALSE(line.carrier());
  line.release();
}

TEST(LineSignalsTest, HangupAndTerminateAreALostCarrierAndPipeIsIgnored) {
  LineSignalsGuard signals;
  platformInstallLineSignals();
  platformClearHangupSignal();
  MemoryLine line;
  EXPECT_TRUE(line.carrier());
  raise(SIGPIPE);
  raise(SIGTERM);
  EXPECT_TRUE(platformHangupSignalled());
  EXPECT_FALSE(line.carrier());
  platformClearHangupSignal();
  raise(SIGHUP);
  EXPECT_FALSE(line.carrier());
  platformClearHangupSignal();
  EXPECT_TRUE(line.carrier());
}
}  // namespace
