#include "integration/updater/versions.h"

#include <gtest/gtest.h>

namespace updater {
namespace {

// An offered version replaces ours when it is newer, or merely different with downgrades allowed.
TEST(VersionsTest, DecidesWhetherToUpdate) {
  const struct {
    const char *offered, *current;
    bool allowDowngrades, update;
  } cases[] = {
      {"1.0.0", "1.0.0", false, false},     {"1.0.0-beta.1", "1.0.0", false, false},
      {"1.0.0+2", "1.0.0+1", false, true},  {"1.0.0+1", "1.0.0+2", false, false},
      {"1.2.0", "1.0.0", false, true},      {"0.9.0", "1.0.0", false, false},
      {"0.9.0", "1.0.0", true, true},       {"1.0.0", "1.0.0", true, false},
      {"1.0.0", "1.0.0-rc.1", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isUpdate(parseVersion(c.offered), parseVersion(c.current), c.allowDowngrades),
              c.update)
        << c.offered << " over " << c.current << " downgrades " << c.allowDowngrades;
  }
}

}  // namespace
}  // namespace updater
