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

// Counts the page's writes of the switch's state: its own start-up query makes the first one (the
// state the page is loaded with makes none).
constexpr const char* kSwitchWrites = R"(
window.__autostartWrites = 0;
new MutationObserver((records) => {
  window.__autostartWrites += records.filter((r) => r.target.id === "autostart").length;
}).observe(document, {attributes: true, attributeFilter: ["aria-checked"], subtree: true});
)";

// Reloads the control page and waits until its own start-up query has set the switch.
void reloadAndWaitForTheSwitch(harness::Shell& shell) {
  static const bool counting = (shell.addInitScript("main", kSwitchWrites), true);
  (void)counting;
  shell.reload("main");
  shell.waitFor("main", "window.__autostartWrites >= 1");
}

std::string switchState(harness::Shell& shell) {
  return shell
      .eval("main", "return document.getElementById('autostart').getAttribute('aria-checked');")
      .get<std::string>();
}

TEST(AutostartThroughTheProgram, TheSwitchShowsAndChangesTheRealEntry) {
  harness::Shell& shell = harness::Shell::start();
  fs::remove(entry());
  reloadAndWaitForTheSwitch(shell);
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
  reloadAndWaitForTheSwitch(shell);
  EXPECT_EQ(switchState(shell), "false");
  fs::remove(entry());
}

}  // namespace
