#include <gtest/gtest.h>

#include "platform/setup/wiring.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Death tests run the door's real program end; fork and re-run the test
  // binary so that no state leaks between the child and the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The registrations the program makes at start-up.
  platformWire();
  return RUN_ALL_TESTS();
}
