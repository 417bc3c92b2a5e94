// Start at login through the running program: the settings switch shows the real entry and a
// click changes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/engine/harness.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path entry() {
  return fs::path(harness::Shell::start().configHome()) / "autostart" / "Quilmara.desktop";
}

std::string switchState(harness::Shell& shell) {
  return shell
      .eval("main", "return document.getElementById('autostart').getAttribute('aria-checked');")
      .get<std::string>();
}

TEST(AutostartThroughTheProgram, TheSwitchShowsAndChangesTheRealEntry) {
  harness::Shell& shell = harness::Shell::start();
  fs::remove(entry());
  shell.reload("main");
  // Once a later query has answered, the page's own start-up query has too.
  EXPECT_EQ(
      shell.eval("main", "return await window.__quilmara.invoke('plugin:autostart|is_enabled');"),
      false);
  EXPECT_EQ(switchState(shell), "false");

  shell.eval("main", "document.getElementById('autostart').click();");
  ASSERT_TRUE(testsupport::pollUntil([] { return fs::exists(entry()); }, 10s));
  std::ifstream file(entry());
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  EXPECT_NE(text.find("Exec="), std::string::npos);

  // A new start reads the real state back.
  shell.restart();
  shell.waitFor("main",
                "document.getElementById('autostart').getAttribute('aria-checked') === 'true'");

  shell.eval("main", "document.getElementById('autostart').click();");
  ASSERT_TRUE(testsupport::pollUntil([] { return !fs::exists(entry()); }, 10s));
  EXPECT_EQ(switchState(shell), "false");
}

TEST(AutostartThroughTheProgram, AnEntrySwitchedOffByHandShowsOff) {
  harness::Shell& shell = harness::Shell::start();
  fs::create_directories(entry().parent_path());
  std::ofstream(entry()) << "[Desktop Entry]\nType=Application\nName=Quilmara\nExec=/bin/true\n"
                            "Hidden=true\n";
  shell.reload("main");
  // The answer arrives after start-up; give it the chance to turn the switch on, wrongly.
  shell.eval("main", "return await window.__quilmara.invoke('plugin:autostart|is_enabled');");
  EXPECT_EQ(switchState(shell), "false");
  fs::remove(entry());
}

}  // namespace
