#include <gtest/gtest.h>

#include "platform/setup/wiring.h"
#include "support/process_state.h"

namespace {
// Fails the test that leaves the process otherwise than it found it.
class ProcessStateCheck : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { before_ = ProcessState::now(); }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    const std::string changes = ProcessState::now().changesSince(before_);
    if (!changes.empty()) {
      std::fprintf(stderr, "%s.%s changed the process:%s\n", info.test_suite_name(), info.name(), changes.c_str());
      failed_ = true;
    }
  }

 public:
  bool failed_ = false;

 private:
  ProcessState before_;
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Death tests run the door's real program end; fork and re-run the test
  // binary so that no state leaks between the child and the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The registrations the program makes at start-up.
  platformWire();
  auto* check = new ProcessStateCheck;
  ::testing::UnitTest::GetInstance()->listeners().Append(check);
  const int result = RUN_ALL_TESTS();
  return result != 0 || check->failed_ ? 1 : result;
}
