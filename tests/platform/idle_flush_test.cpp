// A flush serves the caller before the sysop's screen, and the screen waits
// while the caller's input is already waiting (but not for ever).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/idle.h"

namespace {
class RecordingSource : public IdleSource {
 public:
  RecordingSource(std::vector<std::string>& log, std::string name, bool sysop)
      : log_(log), name_(std::move(name)), sysop_(sysop) {
    platformAddIdleSource(this);
  }
  ~RecordingSource() override { platformRemoveIdleSource(this); }
  void flushOutput() override { log_.push_back(name_); }
  bool sysopOutput() const override { return sysop_; }
  bool inputWaiting() const override { return waiting; }
  bool waiting = false;

 private:
  std::vector<std::string>& log_;
  std::string name_;
  bool sysop_;
};

std::vector<std::string> flushed(std::vector<std::string>& log) {
  log.clear();
  platformFlushAll();
  return log;
}
}  // namespace

TEST(IdleFlush, CallersOutputGoesBeforeTheSysopsScreen) {
  std::vector<std::string> log;
  // The sysop's screen is registered first, as at start-up.
  RecordingSource screen(log, "screen", true);
  RecordingSource caller(log, "caller", false);
  EXPECT_EQ(flushed(log), (std::vector<std::string>{"caller", "screen"}));
}

TEST(IdleFlush, SysopsScreenWaitsWhileCallersInputIsWaiting) {
  std::vector<std::string> log;
  RecordingSource screen(log, "screen", true);
  RecordingSource caller(log, "caller", false);
  ASSERT_EQ(flushed(log), (std::vector<std::string>{"caller", "screen"}));
  caller.waiting = true;
  EXPECT_EQ(flushed(log), (std::vector<std::string>{"caller"}));
  EXPECT_EQ(flushed(log), (std::vector<std::string>{"caller"}));
  // A caller who keeps typing still lets the screen be drawn now and then.
  std::this_thread::sleep_for(std::chrono::milliseconds(platformSysopRedrawDelayMs + 20));
  EXPECT_EQ(flushed(log), (std::vector<std::string>{"caller", "screen"}));
  EXPECT_EQ(flushed(log), (std::vector<std::string>{"caller"}));
  caller.waiting = false;
  EXPECT_EQ(flushed(log), (std::vector<std::string>{"caller", "screen"}));
}
