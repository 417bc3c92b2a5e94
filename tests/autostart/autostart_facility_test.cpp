/*
 * Drives the three autostart commands end to end: a facility built from an optional name and
 * arguments registers its handlers, and the tests call them and look at the desktop entry they
 * leave. TemporaryHome points the configuration folder at a fresh directory, so the entries land
 * there. A test calls start() before call(), since the registry begins empty.
 */
#include "integration/autostart/autostart_facility.h"

#include <unistd.h>

#include <cerrno>

#include "integration/autostart/system.h"
#include "tests/autostart/temporary_home.h"
#include "tests/support/files.h"
#include "tests/support/throws.h"

namespace autostart {
namespace {

using windowshell::CommandRegistry;

constexpr const char* kCommands[] = {"plugin:autostart|is_enabled", "plugin:autostart|enable",
                                     "plugin:autostart|disable"};

class AutostartFacilityTest : public TemporaryHome {
 protected:
  void start(std::optional<std::string> name, std::vector<std::string> arguments) {
    // The facility is destroyed when this function returns while registry_ keeps the handlers, so
    // they must own whatever they use later.
    const auto facility = autostartFacility(std::move(name), std::move(arguments));
    EXPECT_EQ(facility.name, "autostart");
    facility.setup(registry_);
  }

  nlohmann::json call(const std::string& command) {
    const auto* entry = registry_.find(command);
    if (!entry) throw std::logic_error(command + " is not registered");
    windowshell::Invocation invocation;
    invocation.command = command;
    invocation.args = nlohmann::json::object();
    invocation.windowLabel = "main";
    // Runs the handler on the test's own thread, whatever runOn says, so its result or exception
    // arrives here directly.
    return entry->handler(invocation);
  }

  static std::string thisExecutable() {
    std::string path(4096, '\0');
    // readlink writes no terminating NUL and returns the length, so the resize cuts the
    // 4096-character buffer down to the path.
    path.resize(static_cast<std::size_t>(readlink("/proc/self/exe", path.data(), path.size())));
    return path;
  }

  CommandRegistry registry_;
};

TEST_F(AutostartFacilityTest, RegistersTheThreeCommandsOffTheEventLoop) {
  start(std::nullopt, {});
  for (const char* command : kCommands) {
    const auto* entry = registry_.find(command);
    ASSERT_NE(entry, nullptr) << command;
    EXPECT_EQ(entry->runOn, windowshell::RunOn::Worker) << command;
  }
}

TEST_F(AutostartFacilityTest, CommandsSwitchTheEntryOfTheRunningExecutable) {
  start(std::nullopt, {});
  EXPECT_EQ(call("plugin:autostart|is_enabled"), nlohmann::json(false));
  EXPECT_EQ(call("plugin:autostart|enable"), nlohmann::json(nullptr));
  const std::string entry = testsupport::readFile(autostartFolder() / "Quilmara.desktop");
  // The newlines on both sides pin the whole line: nothing may follow the quoted path when no
  // arguments were given. The comparison needs a program path without characters that an entry
  // escapes.
  EXPECT_NE(entry.find("\nExec=\"" + thisExecutable() + "\"\n"), std::string::npos) << entry;
  EXPECT_EQ(call("plugin:autostart|is_enabled"), nlohmann::json(true));
  EXPECT_EQ(call("plugin:autostart|disable"), nlohmann::json(nullptr));
  EXPECT_EQ(call("plugin:autostart|is_enabled"), nlohmann::json(false));
}

TEST_F(AutostartFacilityTest, AFailureRejectsWithTheErrorsText) {
  start(std::nullopt, {});
  EXPECT_TRUE(testsupport::throwsWith<windowshell::CommandError>(
      [&] { call("plugin:autostart|disable"); }, systemMessage(ENOENT) + " (os error 2)"));
}

TEST_F(AutostartFacilityTest, ARegisteredNameAndArgumentsShapeTheEntry) {
  start("Quilmara Preview", {"--hidden"});
  call("plugin:autostart|enable");
  const std::string entry = testsupport::readFile(autostartFolder() / "Quilmara Preview.desktop");
  EXPECT_NE(entry.find("\nExec=\"" + thisExecutable() + "\" \"--hidden\"\n"), std::string::npos)
      << entry;
}

}  // namespace
}  // namespace autostart
