/*
 * Checks the text made from Linux error codes, both known and unknown to the system.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/system_error.h"

namespace platform {
namespace {

TEST(SystemError, OsErrorTextIsTheSystemsMessageThenTheCode) {
  const OsError error(EACCES);
  EXPECT_EQ(error.code(), EACCES);
  // EACCES is 13 on Linux, hence the fixed number in the expected text.
  EXPECT_EQ(error.what(), std::string(std::strerror(EACCES)) + " (os error 13)");
}

TEST(SystemError, ACodeWithoutMessageIsNamedByNumber) {
  EXPECT_EQ(systemMessage(123456), "Unknown error 123456");
}

}  // namespace
}  // namespace platform
