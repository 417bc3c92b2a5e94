/*
 * Tests how a login record is made from an optional name and path plus arguments, and how
 * commandText() turns it into one command line.
 */
#include "integration/autostart/login_record.h"
#include "tests/support/throws.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace autostart {
namespace {

TEST(LoginRecord, KeepsWhatItIsGiven) {
  const auto record = makeLoginRecord("Quilmara", "/opt/q/quilmara", {"--minimized"});
  EXPECT_EQ(record.entryName, "Quilmara");
  EXPECT_EQ(record.executablePath, "/opt/q/quilmara");
  EXPECT_EQ(record.arguments, std::vector<std::string>{"--minimized"});
}

struct MissingCase {
  std::optional<std::string> name, path;
  const char* error;
};

TEST(LoginRecord, RefusesAMissingNameOrPath) {
  // With both missing the name is reported, so it has to be checked first.
  const MissingCase cases[] = {
      {std::nullopt, "C:\\q.exe", "app_name shouldn't be None"},
      {"Quilmara", std::nullopt, "app_path shouldn't be None"},
      {std::nullopt, std::nullopt, "app_name shouldn't be None"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(testsupport::throwsWith<std::invalid_argument>(
        [&] { makeLoginRecord(c.name, c.path, {}); }, c.error));
  }
}

// Only the path is quoted. Arguments are joined with single spaces exactly as given, so {"a", "b
// c"} gives the same text as three separate words.
TEST(LoginRecord, CommandTextQuotesThePathAndAppendsEachArgument) {
  const struct {
    std::string path;
    std::vector<std::string> arguments;
    std::string command;
  } cases[] = {
      {"C:\\Program Files\\Quilmara\\quilmara.exe",
       {},
       "\"C:\\Program Files\\Quilmara\\quilmara.exe\""},
      {"C:\\q.exe", {"--hidden"}, "\"C:\\q.exe\" --hidden"},
      {"C:\\q.exe", {"a", "b c"}, "\"C:\\q.exe\" a b c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(commandText(makeLoginRecord("Quilmara", c.path, c.arguments)), c.command);
  }
}

}  // namespace
}  // namespace autostart
