// Start at login through the running program: the settings switch shows the real entry and a
// click changes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/engine/harness.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Built from the running shell's own config home, so the tests look at the file that the program
// itself writes.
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
  // The static initialiser runs once per process. A second registration would add a second
  // observer and count each write twice. It has to come before the reload, so that the new
  // document already runs the script.
  static const bool counting = (shell.addInitScript("main", kSwitchWrites), true);
  (void)counting;
  shell.reload("main");
  // The script sets the counter to 0 in each new document, so a count of 1 comes from this load
  // and not from an earlier one.
  shell.waitFor("main", "window.__autostartWrites >= 1");
}

std::string switchState(harness::Shell& shell) {
  return shell
      .eval("main", "return document.getElementById('autostart').getAttribute('aria-checked');")
      .get<std::string>();
}

TEST(AutostartThroughTheProgram, TheSwitchShowsAndChangesTheRealEntry) {
  harness::Shell& shell = harness::Shell::start();
  // Clears what an earlier test may have left; removing a missing file is no error here.
  fs::remove(entry());
  reloadAndWaitForTheSwitch(shell);
  // The command is asked directly too, so the switch and the program's own answer must agree.
  EXPECT_EQ(
      shell.eval("main", "return await window.__quilmara.invoke('plugin:autostart|is_enabled');"),
      false);
  EXPECT_EQ(switchState(shell), "false");

  shell.eval("main", "document.getElementById('autostart').click();");
  // The file may appear after eval has returned, hence the polling.
  ASSERT_TRUE(testsupport::pollUntil([] { return fs::exists(entry()); }, 10s));
  std::ifstream file(entry());
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  EXPECT_NE(text.find("Exec="), std::string::npos);

  // A new start reads the real state back.
  shell.restart();
  // The entry from the first click is still on disk, so a switch showing true has read it from
  // there.
  shell.waitFor("main",
                "document.getElementById('autostart').getAttribute('aria-checked') === 'true'");

  shell.eval("main", "document.getElementById('autostart').click();");
  ASSERT_TRUE(testsupport::pollUntil([] { return !fs::exists(entry()); }, 10s));
  EXPECT_EQ(switchState(shell), "false");
}

TEST(AutostartThroughTheProgram, AnEntrySwitchedOffByHandShowsOff) {
  harness::Shell& shell = harness::Shell::start();
  // An ofstream does not create missing folders.
  fs::create_directories(entry().parent_path());
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the page reloads. Hidden=true marks a desktop entry as disabled: the file exists, yet the
  // switch has to show off.
  std::ofstream(entry()) << "[Desktop Entry]\nType=Application\nName=Quilmara\nExec=/bin/true\n"
                            "Hidden=true\n";
  reloadAndWaitForTheSwitch(shell);
  EXPECT_EQ(switchState(shell), "false");
  fs::remove(entry());
}

// An autostart folder that cannot be written, even by root: a small tmpfs mounted read-only over
// it. Removed again when the test ends.
class ReadOnlyAutostartFolder {
 public:
  // `entry`: whether the folder holds the program's entry.
  explicit ReadOnlyAutostartFolder(bool withEntry) : folder_(entry().parent_path()) {
    fs::create_directories(folder_);
    // The path is put between single quotes for the command line, so it must not contain one
    // itself.
    mounted_ = run("mount -t tmpfs -o size=1m tmpfs '" + folder_.string() + "'");
    if (!mounted_) return;
    // The entry has to be written between the two mounts: the first gives an empty writable folder
    // that hides the real one, the second closes it to writing.
    if (withEntry) {
      std::ofstream(entry())
          << "[Desktop Entry]\nType=Application\nName=Quilmara\nExec=/bin/true\n";
    }
    mounted_ = run("mount -o remount,ro '" + folder_.string() + "'");
  }
  // Unmounting uncovers the real folder again with its earlier content.
  ~ReadOnlyAutostartFolder() { run("umount '" + folder_.string() + "'"); }
  bool mounted() const { return mounted_; }

 private:
  static bool run(const std::string& command) { return std::system(command.c_str()) == 0; }
  fs::path folder_;
  bool mounted_ = false;
};

// Gives an empty string unless the element right after the switch's row is a note.
std::string noteUnderTheSwitch(harness::Shell& shell) {
  return shell
      .eval("main",
            "const n = document.getElementById('autostart').closest('.row').nextElementSibling;"
            "return n && n.classList.contains('row-note') ? n.textContent : '';")
      .get<std::string>();
}

// One refused click: what the folder holds, what the switch shows both before and after, and the
// note expected.
struct RefusedChange {
  const char* name;
  bool entryBefore;
  const char* shownBefore;
  const char* note;
  // GoogleTest finds this by argument type and prints the case by name instead of as raw bytes.
  friend void PrintTo(const RefusedChange& c, std::ostream* out) { *out << c.name; }
};

class AutostartRefused : public ::testing::TestWithParam<RefusedChange> {};

TEST_P(AutostartRefused, TheSwitchGoesBackToTheRealStateAndANoteSaysWhy) {
  harness::Shell& shell = harness::Shell::start();
  // Must happen before the mount, which covers the real folder and refuses deletions.
  fs::remove(entry());
  const ReadOnlyAutostartFolder folder(GetParam().entryBefore);
  // The skip returns from the test, and the folder's destructor still runs.
  if (!folder.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  reloadAndWaitForTheSwitch(shell);
  ASSERT_EQ(switchState(shell), GetParam().shownBefore);

  // Remembers where the log stood, so the search below cannot be satisfied by a line from an
  // earlier refusal.
  const auto consoleBefore = shell.console("main").size();
  shell.eval("main", "document.getElementById('autostart').click();");
  shell.waitFor("main", "document.querySelector('.row-note') !== null");
  EXPECT_EQ(switchState(shell), GetParam().shownBefore);
  EXPECT_EQ(noteUnderTheSwitch(shell), GetParam().note);
  EXPECT_EQ(fs::exists(entry()), GetParam().entryBefore);
  const auto console = shell.console("main");
  EXPECT_TRUE(std::any_of(console.begin() + static_cast<std::ptrdiff_t>(consoleBefore),
                          console.end(), [](const harness::ConsoleLine& line) {
                            return line.level == 2 &&
                                   line.text.find("autostart toggle failed") != std::string::npos;
                          }));
}

// The last argument turns each case's name into the test's suffix, which must be unique: "Enable"
// starts without an entry, "Disable" with one.
INSTANTIATE_TEST_SUITE_P(
    Folders, AutostartRefused,
    ::testing::Values(
        RefusedChange{"Enable", false, "false",
                      "Impossible d'activer le démarrage à la connexion : l'entrée de démarrage "
                      "n'a pas pu être écrite."},
        RefusedChange{"Disable", true, "true",
                      "Impossible de désactiver le démarrage à la connexion : l'entrée de "
                      "démarrage n'a pas pu être supprimée."}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(AutostartThroughTheProgram, ASuccessfulChangeRemovesTheNote) {
  harness::Shell& shell = harness::Shell::start();
  fs::remove(entry());
  {
    // The inner block ends the read-only mount at its closing brace, so the next click meets a
    // writable folder.
    const ReadOnlyAutostartFolder folder(false);
    if (!folder.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    reloadAndWaitForTheSwitch(shell);
    shell.eval("main", "document.getElementById('autostart').click();");
    shell.waitFor("main", "document.querySelector('.row-note') !== null");
  }
  // The page is not reloaded in between, so the note is still showing and the successful change
  // itself has to remove it.
  shell.eval("main", "document.getElementById('autostart').click();");
  ASSERT_TRUE(testsupport::pollUntil([] { return fs::exists(entry()); }, 10s));
  shell.waitFor("main", "document.querySelector('.row-note') === null");
  EXPECT_EQ(switchState(shell), "true");
  // Switches off again so that no entry is left for later tests.
  shell.eval("main", "document.getElementById('autostart').click();");
  ASSERT_TRUE(testsupport::pollUntil([] { return !fs::exists(entry()); }, 10s));
}

}  // namespace
