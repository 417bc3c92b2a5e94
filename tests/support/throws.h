// "This call throws this text": what tests of error messages check.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

// The text of the `E` that `call` throws; nothing when it returns.
template <typename E = std::exception, typename Call>
std::optional<std::string> thrownText(Call&& call) {
  try {
    call();
  } catch (const E& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

// Whether `call` throws an `E` with exactly `text`: EXPECT_TRUE(throwsWith(...)) reports what it
// threw instead.
template <typename E = std::exception, typename Call>
::testing::AssertionResult throwsWith(Call&& call, std::string_view text) {
  const std::optional<std::string> thrown = thrownText<E>(call);
  if (!thrown) return ::testing::AssertionFailure() << "nothing was thrown";
  if (*thrown != text) return ::testing::AssertionFailure() << "it threw \"" << *thrown << "\"";
  return ::testing::AssertionSuccess();
}

}  // namespace testsupport
