// Every engine test binary shares one running shell; it is started before the first test.
#include <gtest/gtest.h>

#include "tests/engine/harness.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  harness::Shell::stop();
  return result;
}
