/*
 * Checks the text for an HTTP status: code plus reason phrase, or the bare number for 599.
 */
#include "integration/updater/http_status.h"

#include <gtest/gtest.h>

namespace updater {
namespace {

TEST(HttpStatusTextTest, CodeAndReasonPhrase) {
  EXPECT_EQ(statusText(404), "404 Not Found");
  EXPECT_EQ(statusText(500), "500 Internal Server Error");
  EXPECT_EQ(statusText(599), "599");
}

}  // namespace
}  // namespace updater
