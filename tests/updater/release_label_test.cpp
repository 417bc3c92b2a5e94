// The trusted comment of a release signature: "version:<version>\tfile:<file name>".
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "integration/updater/release_label.h"

namespace updater {
namespace {

// parseVersion is inside the try as well, so an invalid offered version would come back as text,
// like a refusal. Success has a word of its own, which an empty message cannot be mistaken for.
std::string labelError(const std::string& comment, const std::string& version,
                       const std::string& file) {
  try {
    checkReleaseLabel(comment, parseVersion(version), file);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(ReleaseLabel, NamesTheVersionAndTheFileInOneForm) {
  struct Case {
    std::string comment, version, file, expected;
  };
  // The refused comment is appended as it is, so for an empty one the message ends after the colon
  // and space.
  const std::string notARelease =
      "The signature's trusted comment does not name a release (version:<version>, a tab, "
      "file:<file name>): ";
  const Case cases[] = {
      {"version:1.0.1\tfile:Quilmara-1.0.1-setup.exe", "1.0.1", "Quilmara-1.0.1-setup.exe",
       "(accepted)"},
      {"version:2.0.0-rc.1+b.7\tfile:a b.msi", "2.0.0-rc.1+b.7", "a b.msi", "(accepted)"},
      {"version:1.0.0\tfile:setup.exe", "1.0.1", "setup.exe",
       "The signature is for version 1.0.0, not for the offered version 1.0.1"},
      {"version:1.0.1-rc.1\tfile:setup.exe", "1.0.1", "setup.exe",
       "The signature is for version 1.0.1-rc.1, not for the offered version 1.0.1"},
      {"version:1.0.1\tfile:setup.exe", "1.0.1", "Setup.exe",
       "The signature is for the file setup.exe, not for Setup.exe named by the download URL"},
      {"version:1.0.1\tfile:setup.exe\textra", "1.0.1", "setup.exe",
       "The signature is for the file setup.exe\textra, not for setup.exe named by the download "
       "URL"},
      {"version:v1.0.1\tfile:setup.exe", "1.0.1", "setup.exe",
       "The signature's trusted comment names an invalid version: invalid semantic version "
       "`v1.0.1`: major version is not a number"},
      {"timestamp:1765000000\tfile:setup.exe\thashed", "1.0.1", "setup.exe",
       notARelease + "timestamp:1765000000\tfile:setup.exe\thashed"},
      {"version:1.0.1 file:setup.exe", "1.0.1", "setup.exe",
       notARelease + "version:1.0.1 file:setup.exe"},
      {"", "1.0.1", "setup.exe", notARelease},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    EXPECT_EQ(labelError(c.comment, c.version, c.file), c.expected);
  }
}

}  // namespace
}  // namespace updater
