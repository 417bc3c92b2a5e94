// A fresh folder per test, used as the XDG configuration home, with the environment put back
// afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace autostart {

// Creates missing parent folders and replaces a file that exists; binary mode keeps the content
// byte for byte.
inline void writeText(const std::filesystem::path& file, const std::string& content) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

class TemporaryHome : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quilmara-autostart-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside pattern itself, so root_ can be taken from it only
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
      const char* value = getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // Neither folder is created here, so a test can see whether the code under test makes them.
    setEnv("XDG_CONFIG_HOME", (root_ / "config").string());
    setEnv("HOME", (root_ / "home").string());
  }

  void TearDown() override {
    for (const auto& [name, value] : saved_) setEnv(name.c_str(), value);
    std::filesystem::remove_all(root_);
  }

  // nullopt removes the variable, while an empty string sets it to empty. TearDown() needs the
  // difference to restore a variable that was unset.
  static void setEnv(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  std::filesystem::path autostartFolder() const { return root_ / "config" / "autostart"; }

  std::filesystem::path root_;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace autostart
