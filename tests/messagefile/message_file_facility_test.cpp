// The native copy of the message list is written and read only as the data folder's own regular
// file: a link, a FIFO or a folder at its place is refused, never followed or waited on; and the
// commands that wait on the user's dialog run apart from the ones that keep the copy.
#include "integration/messagefile/message_file_facility.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/throws.h"
#include "windowshell/data_folder.h"

namespace messagefile {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using windowshell::RunOn;

// What keep_copy is given and read_copy has to return. json::array is spelled out so that "list"
// stays an array holding one object and "recent" an array of one string, instead of leaving the
// shape to how nested braces are read.
const json kCopy = {{"list", json::array({{{"id", "a"}, {"text", "Un"}, {"active", true}}})},
                    {"recent", json::array({"hash"})}};
// Put in the file outside the data folder before each attempt, so that a write that went through a
// link shows up as changed text.
const std::string kElsewhereText = "the user's own file";

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed when the
// statement ends, and the next step sees the whole content.
void writeText(const fs::path& file, const std::string& content) {
  std::ofstream(file, std::ios::binary) << content;
}

class CopyTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so it needs a writable string; afterwards pattern
    // holds the real folder's path.
    std::string pattern = (fs::temp_directory_path() / "quilmara-copy-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // Must come before dataFolder and setup below, so that they work under the temporary root and
    // not in the user's own data home.
    ASSERT_EQ(::setenv("XDG_DATA_HOME", root_.c_str(), 1), 0);
    const config::Configuration configuration = config::Configuration::build();
    folder_ = windowshell::dataFolder(configuration);
    // The tests put files, links and FIFOs straight into this folder, so it has to exist before
    // any command has run.
    fs::create_directories(folder_);
    messageFileFacility(configuration).setup(registry_);
  }
  void TearDown() override {
    ::unsetenv("XDG_DATA_HOME");
    // With an error code remove_all does not throw, so a folder that cannot be removed does not
    // turn into a test failure.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Runs the handler directly, whatever lane the command is registered for, so an exception it
  // throws reaches the test. The result of find is used unchecked: the command must be registered.
  json call(const std::string& command, json args = json::object()) {
    windowshell::Invocation invocation;
    invocation.command = command;
    invocation.args = std::move(args);
    return registry_.find(command)->handler(invocation);
  }
  fs::path copy() const { return folder_ / "messages-copy.json"; }
  // Beside the data folder but still under root_, so TearDown removes it too.
  fs::path elsewhere() const { return root_ / "elsewhere.json"; }

  fs::path root_, folder_;
  windowshell::CommandRegistry registry_;
};

TEST_F(CopyTest, TheDialogsCommandsRunApartFromTheCopysOwn) {
  const std::vector<std::pair<const char*, RunOn>> lanes = {
      {"plugin:messages|import", RunOn::Dialog},
      {"plugin:messages|export", RunOn::Dialog},
      {"plugin:messages|keep_copy", RunOn::Worker},
      {"plugin:messages|read_copy", RunOn::Worker}};
  for (const auto& [command, lane] : lanes) {
    // Fatal on purpose: the next line dereferences the same lookup.
    ASSERT_NE(registry_.find(command), nullptr) << command;
    EXPECT_EQ(registry_.find(command)->runOn, lane) << command;
  }
}

// One thing that can stand at the copy's path when keep_copy runs, with the end of the error
// message it must lead to.
struct Place {
  const char* name;
  std::function<void(const fs::path& copy, const fs::path& elsewhere)> make;
  const char* refusal;  // "" when the copy is written
};

TEST_F(CopyTest, TheCopyIsWrittenOnlyAsTheFoldersOwnRegularFile) {
  // Opening a FIFO for writing normally blocks until something reads it, so a command that simply
  // opened the path would hang in that case instead of failing.
  const std::vector<Place> places = {
      {"nothing", [](const fs::path&, const fs::path&) {}, ""},
      {"an older copy", [](const fs::path& copy, const fs::path&) { writeText(copy, "{}"); }, ""},
      {"a link to a file elsewhere",
       [](const fs::path& copy, const fs::path& elsewhere) { fs::create_symlink(elsewhere, copy); },
       "c'est un lien symbolique, qui n'est pas suivi."},
      {"a link to nothing",
       [](const fs::path& copy, const fs::path& elsewhere) {
         fs::remove(elsewhere);
         fs::create_symlink(elsewhere, copy);
       },
       "c'est un lien symbolique, qui n'est pas suivi."},
      {"a FIFO", [](const fs::path& copy, const fs::path&) { ::mkfifo(copy.c_str(), 0600); },
       "ce n'est pas un fichier ordinaire (tube, périphérique ou socket)."},
      {"a folder", [](const fs::path& copy, const fs::path&) { fs::create_directory(copy); },
       "c'est un dossier."},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    // Written anew each round, because the "a link to nothing" case deletes it.
    writeText(elsewhere(), kElsewhereText);
    place.make(copy(), elsewhere());
    // Both states are taken after make and before the command. For a dangling link targetThere is
    // false, and it must still be false afterwards: a write through the link would have created
    // the target.
    const bool linked = fs::is_symlink(copy());
    const bool targetThere = fs::exists(elsewhere());
    const std::string refusal = place.refusal;
    if (refusal.empty()) {
      EXPECT_EQ(call("plugin:messages|keep_copy", kCopy), json(nullptr));
      EXPECT_EQ(json::parse(testsupport::readFile(copy())), kCopy);
    } else {
      EXPECT_TRUE(
          testsupport::throwsWith([&] { call("plugin:messages|keep_copy", kCopy); },
                                  "la copie de secours n'a pas pu être écrite : " + refusal));
      // A refused link is left in place, neither replaced by a regular file nor removed.
      EXPECT_EQ(fs::is_symlink(copy()), linked);
    }
    // Never written through a link: its target stays as it was, or absent.
    EXPECT_EQ(fs::exists(elsewhere()), targetThere);
    if (targetThere) {
      EXPECT_EQ(testsupport::readFile(elsewhere()), kElsewhereText);
    }
    // Removes a link itself and not its target, and a folder as well as a file, so the next place
    // starts from an empty path.
    fs::remove_all(copy());
  }
}

struct Source {
  const char* name;
  std::function<void(const fs::path& copy, const fs::path& elsewhere)> make;
  bool read;  // else there is no copy to take
};

// Unlike writing, reading from an unsuitable place is no error: the command answers with JSON
// null, just as when there is no copy.
TEST_F(CopyTest, TheCopyIsReadOnlyFromTheFoldersOwnRegularFile) {
  const std::vector<Source> sources = {
      {"the copy", [](const fs::path& copy, const fs::path&) { writeText(copy, kCopy.dump()); },
       true},
      {"nothing", [](const fs::path&, const fs::path&) {}, false},
      {"a link to a copy elsewhere",
       [](const fs::path& copy, const fs::path& elsewhere) {
         // The target is a perfectly good copy, so following the link would return kCopy and fail
         // the case.
         writeText(elsewhere, kCopy.dump());
         fs::create_symlink(elsewhere, copy);
       },
       false},
      {"a FIFO", [](const fs::path& copy, const fs::path&) { ::mkfifo(copy.c_str(), 0600); },
       false},
      {"a copy past the size limit",
       [](const fs::path& copy, const fs::path&) {
         // Trailing spaces keep the text valid JSON, so its size, 16 MiB plus the copy's own
         // length, is the only reason left to turn it down.
         writeText(copy, kCopy.dump() + std::string(16 * 1024 * 1024, ' '));
       },
       false},
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.name);
    source.make(copy(), elsewhere());
    EXPECT_EQ(call("plugin:messages|read_copy"), source.read ? kCopy : json(nullptr));
    fs::remove_all(copy());
  }
}

}  // namespace
}  // namespace messagefile
