// Every engine test binary shares one running shell; it is started before the first test.
#include <gtest/gtest.h>

#include "tests/engine/harness.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
