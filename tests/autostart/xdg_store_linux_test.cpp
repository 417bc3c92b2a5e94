/*
 * Runs the Linux login store against real files: enable() writes a desktop entry into the
 * autostart folder, isEnabled() judges the file found there and disable() removes it.
 * TemporaryHome redirects that folder through the environment. The last test has the system's
 * launcher start programs from written entries, which shows that the Exec escaping is understood
 * outside this code.
 */
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "integration/autostart/desktop_entry.h"
#include "integration/autostart/login_store.h"
#include "integration/autostart/system.h"
#include "tests/autostart/temporary_home.h"
#include "tests/support/files.h"
#include "tests/support/poll.h"
#include "tests/support/process.h"
#include "tests/support/throws.h"

namespace autostart {
namespace {

namespace fs = std::filesystem;

const LoginRecord kRecord{"Quilmara", "/opt/quilmara/quilmara", {}};

class XdgStoreTest : public TemporaryHome {
 protected:
  // The file name is the record's entry name plus ".desktop", so this fits stores opened under the
  // name Quilmara.
  fs::path entryFile() const { return autostartFolder() / "Quilmara.desktop"; }
};

unsigned permissions(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  // Keeps the permission bits and drops the file type that st_mode also holds.
  return info.st_mode & 0777;
}

std::vector<std::string> folderNames(const fs::path& folder) {
  std::vector<std::string> names;
  // The order is unspecified, but the tests compare with a single name, which also shows that no
  // temporary file stays behind.
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename());
  return names;
}

TEST_F(XdgStoreTest, EnableWritesASwitchedOnEntryAndCreatesThePrivateFolder) {
  const auto store = openLoginStore(kRecord);
  EXPECT_FALSE(store->isEnabled());
  store->enable();
  EXPECT_EQ(testsupport::readFile(entryFile()), autostartEntry(kRecord));
  EXPECT_TRUE(store->isEnabled());
  // SetUp() creates neither folder, so both modes come from enable().
  EXPECT_EQ(permissions(autostartFolder()), 0700u);
  EXPECT_EQ(permissions(root_ / "config"), 0700u);
  EXPECT_EQ(permissions(entryFile()), 0644u);
}

TEST_F(XdgStoreTest, EnableTwiceLeavesTheSameSingleEntry) {
  const auto store = openLoginStore(kRecord);
  store->enable();
  store->enable();
  EXPECT_EQ(folderNames(autostartFolder()), std::vector<std::string>{"Quilmara.desktop"});
  EXPECT_EQ(testsupport::readFile(entryFile()), autostartEntry(kRecord));
  EXPECT_TRUE(store->isEnabled());
}

// A reader never sees a half-written entry, which would read as switched off.
TEST_F(XdgStoreTest, RewritingNeverShowsAPartialEntry) {
  const auto store = openLoginStore(kRecord);
  store->enable();
  std::atomic<bool> done = false;
  std::thread writer([&] {
    for (int i = 0; i < 100; ++i) store->enable();
    done = true;
  });
  // Counted rather than asserted in the loop, because a failing ASSERT would return while the
  // thread is still joinable, which ends the program. The store is shared with the writer, so
  // isEnabled() must work while enable() runs.
  int offReadings = 0;
  while (!done) offReadings += store->isEnabled() ? 0 : 1;
  writer.join();
  EXPECT_EQ(offReadings, 0);
  EXPECT_EQ(folderNames(autostartFolder()), std::vector<std::string>{"Quilmara.desktop"});
}

TEST_F(XdgStoreTest, AnEntrySwitchedOffByHandIsOffUntilEnabled) {
  const std::string head = "[Desktop Entry]\nType=Application\nName=Quilmara\nExec=/opt/q\n";
  for (const std::string& content :
       {head + "Hidden=true\n", head + "X-GNOME-Autostart-enabled=false\n",
        std::string("not an entry\n")}) {
    // Text that is no entry at all is treated like one switched off: enable() replaces it instead
    // of failing.
    writeText(entryFile(), content);
    const auto store = openLoginStore(kRecord);
    EXPECT_FALSE(store->isEnabled()) << content;
    store->enable();
    EXPECT_TRUE(store->isEnabled()) << content;
    EXPECT_EQ(testsupport::readFile(entryFile()), autostartEntry(kRecord));
  }
}

TEST_F(XdgStoreTest, AnEntryStartingAnotherProgramStillCounts) {
  // The entry's Exec is not compared with the record's path; a valid, switched-on entry under this
  // name is enough.
  writeText(entryFile(), "[Desktop Entry]\nType=Application\nName=Q\nExec=/usr/bin/other\n");
  EXPECT_TRUE(openLoginStore(kRecord)->isEnabled());
}

TEST_F(XdgStoreTest, DisableRemovesTheEntryAndFailsWhenThereIsNone) {
  const auto store = openLoginStore(kRecord);
  store->enable();
  store->disable();
  EXPECT_FALSE(fs::exists(entryFile()));
  EXPECT_FALSE(store->isEnabled());
  try {
    store->disable();
    ADD_FAILURE() << "a second disable succeeded";
  } catch (const OsError& error) {
    EXPECT_EQ(error.code(), ENOENT);
    EXPECT_EQ(error.what(), systemMessage(ENOENT) + " (os error 2)");
  }
}

TEST_F(XdgStoreTest, AFailedWriteReportsTheSystemsError) {
  // A regular file in the folder's place makes creating the folder fail with ENOTDIR. isEnabled()
  // then just says off, whereas enable() throws.
  writeText(root_ / "config", "a file where the folder should be");
  const auto store = openLoginStore(kRecord);
  EXPECT_FALSE(store->isEnabled());
  EXPECT_TRUE(testsupport::throwsWith<OsError>(
      [&] { store->enable(); },
      systemMessage(ENOTDIR) + " (os error " + std::to_string(ENOTDIR) + ")"));
}

TEST_F(XdgStoreTest, TheFolderFollowsTheBaseDirectoryRules) {
  const struct {
    std::optional<std::string> configHome;
    fs::path folder;
  } cases[] = {
      {(root_ / "elsewhere").string(), root_ / "elsewhere" / "autostart"},
      {std::nullopt, root_ / "home" / ".config" / "autostart"},
      {"", root_ / "home" / ".config" / "autostart"},
      {"relative/config", root_ / "home" / ".config" / "autostart"},  // must be ignored
  };
  for (const auto& c : cases) {
    setEnv("XDG_CONFIG_HOME", c.configHome);
    const auto store = openLoginStore(kRecord);
    store->enable();
    EXPECT_EQ(folderNames(c.folder), std::vector<std::string>{"Quilmara.desktop"});
    // The last three cases share one folder, so the entry has to go, or a leftover would satisfy
    // the next check.
    store->disable();
  }
}

TEST_F(XdgStoreTest, AnEntryNameThatIsNoFileNameIsRefused) {
  EXPECT_THROW(openLoginStore({"../Quilmara", "/opt/q", {}}), std::invalid_argument);
  // The length 9 counts the NUL in; without it the string would end at "Quil" and no NUL would
  // reach the check.
  EXPECT_THROW(openLoginStore({std::string("Quil\0mara", 9), "/opt/q", {}}), std::invalid_argument);
}

// Runs the entry the way a session starts it, with the system's desktop entry launcher.
void launch(const fs::path& entry) {
  const std::string program = QUILMARA_GIO;
  ASSERT_TRUE(fs::exists(program)) << "the launcher " << program << " is missing";
  // Status 0 covers the launcher alone; the program it started may still be running, hence
  // waitForText().
  const testsupport::Finished done = testsupport::runToEnd({program, "launch", entry.string()});
  ASSERT_EQ(done.status, 0) << "could not launch " << entry.string() << ": " << done.errors;
}

std::string waitForText(const fs::path& file) {
  // Waits for content, not just existence, since the shell creates the file before printf writes
  // to it. After a timeout the text returned below shows up in the failed comparison.
  const bool written = testsupport::pollUntil(
      [&] { return fs::exists(file) && fs::file_size(file) > 0; }, std::chrono::seconds(20));
  return written ? testsupport::readFile(file) : "(nothing was started)";
}

// '%' is left out: the launcher looks for the program before it reads "%%" as '%' (the Exec
// text for it is checked with the other escapes).
TEST_F(XdgStoreTest, TheExecLineStartsExactlyThatFile) {
  for (const std::string folder : {"plain", "with spaces", "a \"quoted\" name", "back\\slash",
                                   "$HOME and `id`", "it's; a & b | c", "d\u00e9p\u00f4t"}) {
    const fs::path executable = root_ / "programs" / folder / "quilmara app";
    const fs::path marker = root_ / "started";
    // The script writes the path it was started under, $0, so a misread Exec line shows as
    // different text or as no start at all.
    writeText(executable, "#!/bin/sh\nprintf '%s' \"$0\" > '" + marker.string() + "'\n");
    fs::permissions(executable, fs::perms::owner_all);
    openLoginStore({"Quilmara", executable.string(), {}})->enable();
    launch(entryFile());
    EXPECT_EQ(waitForText(marker), executable.string());
    // Otherwise the next round could read this round's path before its own program has run.
    fs::remove(marker);
  }
}

}  // namespace
}  // namespace autostart
