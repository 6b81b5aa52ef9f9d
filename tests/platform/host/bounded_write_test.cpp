#include "platform/host/bounded_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {
void otherHandler(int) {}

class BoundedWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(pipe_), 0);
    // The smallest pipe the kernel makes: one page.
    ASSERT_GE(fcntl(pipe_[1], F_SETPIPE_SZ, 4096), 4096);
    // Someone else's handler and mask, to be found again afterwards.
    struct sigaction action {};
    action.sa_handler = otherHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ASSERT_EQ(sigaction(SIGALRM, &action, &saved_), 0);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &alarm, &savedMask_), 0);
  }
  void TearDown() override {
    // Put back as this test found them.
    pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
    sigaction(SIGALRM, &saved_, nullptr);
    close(pipe_[0]);
    close(pipe_[1]);
  }
  static void expectSignalStateUntouched() {
    struct sigaction now {};
    sigaction(SIGALRM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, otherHandler);
    EXPECT_EQ(now.sa_flags & SA_RESTART, SA_RESTART);
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_EQ(sigismember(&mask, SIGALRM), 1);
  }
  std::string drain() const {
    const int flags = fcntl(pipe_[0], F_GETFL);
    fcntl(pipe_[0], F_SETFL, flags | O_NONBLOCK);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
    fcntl(pipe_[0], F_SETFL, flags);
    return got;
  }
  int pipe_[2] = {-1, -1};
  struct sigaction saved_ {};
  sigset_t savedMask_ {};
};
}  // namespace

TEST_F(BoundedWriteTest, ALineWithRoomGoesWholeOnTheBlockingDescriptor) {
  const int flags = fcntl(pipe_[1], F_GETFL);
  EXPECT_TRUE(platformWriteBounded(pipe_[1], "scrawlmark: a line\n", 100));
  EXPECT_EQ(drain(), "scrawlmark: a line\n");
  EXPECT_EQ(fcntl(pipe_[1], F_GETFL), flags);
  expectSignalStateUntouched();
}

TEST_F(BoundedWriteTest, AFullPipeIsNotWrittenAtAll) {
  const int flags = fcntl(pipe_[1], F_GETFL);
  fcntl(pipe_[1], F_SETFL, flags | O_NONBLOCK);
  while (write(pipe_[1], "fill", 4) > 0) {
  }
  fcntl(pipe_[1], F_SETFL, flags);
  EXPECT_FALSE(platformWriteBounded(pipe_[1], "dropped\n", 100));
  EXPECT_EQ(drain().find("dropped"), std::string::npos);
  expectSignalStateUntouched();
}

// Room for a page, then nothing: the write blocks after poll() said there
// was room, as when another writer fills the pipe in between, and only the
// timer brings it back.
TEST_F(BoundedWriteTest, AWriteThatBlocksAfterThePollReturnsWhenTheTimerFires) {
  const std::string more(3 * 4096, 'x');
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(platformWriteBounded(pipe_[1], more, 100));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_EQ(drain().size(), 4096u);
  expectSignalStateUntouched();
}
