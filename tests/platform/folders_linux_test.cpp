/*
 * Checks which folders are derived from TMPDIR, XDG_DATA_HOME and HOME on Linux. Each case sets
 * the variables through ScopedVariable objects that live for one pass of the loop, so every case
 * starts from the original environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/folders.h"
#include "tests/support/throws.h"

namespace platform {
namespace {

// Sets or clears an environment variable for one test, and puts it back after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // Copied into a string, since the pointer from getenv may no longer be valid once the variable
    // is changed.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    // An empty optional means the variable was not set at all; one that was set but empty is put
    // back as empty.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Trailing slashes are dropped, but "/" alone stays. An empty or relative value counts as unset.
TEST(Folders, TemporaryFolderIsAnAbsoluteTmpdirElseTmp) {
  const struct {
    const char *tmpdir, *folder;
  } cases[] = {
      {"/var/tmp", "/var/tmp"},
      {"/var/tmp//", "/var/tmp"},
      {"/", "/"},
      {nullptr, "/tmp"},
      {"", "/tmp"},
      {"relative/tmp", "/tmp"},
  };
  for (const auto& c : cases) {
    const ScopedVariable tmpdir("TMPDIR", c.tmpdir);
    EXPECT_EQ(temporaryFolder(), c.folder) << (c.tmpdir ? c.tmpdir : "(unset)");
  }
}

// The last case shows that HOME is not needed when XDG_DATA_HOME is absolute.
TEST(Folders, UserDataFolderIsAnAbsoluteXdgDataHomeElseUnderHome) {
  const struct {
    const char *dataHome, *home, *folder;
  } cases[] = {
      {"/data/share", "/home/ana", "/data/share"},
      {"/data/share/", "/home/ana", "/data/share"},
      {nullptr, "/home/ana", "/home/ana/.local/share"},
      {"", "/home/ana", "/home/ana/.local/share"},
      {"share", "/home/ana", "/home/ana/.local/share"},
      {"/data/share", nullptr, "/data/share"},
  };
  for (const auto& c : cases) {
    const ScopedVariable dataHome("XDG_DATA_HOME", c.dataHome);
    const ScopedVariable home("HOME", c.home);
    EXPECT_EQ(userDataFolder(), c.folder) << (c.dataHome ? c.dataHome : "(unset)");
  }
}

TEST(Folders, UserDataFolderWithoutHomeOrDataHomeFailsWithTheReason) {
  // The cast gives both elements the same type, without which the braced list could not be
  // deduced.
  for (const char* home : {static_cast<const char*>(nullptr), ""}) {
    const ScopedVariable dataHome("XDG_DATA_HOME", "relative");
    const ScopedVariable unsetHome("HOME", home);
    EXPECT_TRUE(testsupport::throwsWith<std::runtime_error>(
        [] { userDataFolder(); }, "no data folder: neither XDG_DATA_HOME nor HOME is set"));
  }
}

}  // namespace
}  // namespace platform
