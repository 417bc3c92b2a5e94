/*
 * Decides whether an offered version replaces the running one; equal versions never do.
 */
#include "integration/updater/versions.h"

namespace updater {

bool isUpdate(const Version& offered, const Version& current, bool allowDowngrades) {
  return allowDowngrades ? offered != current : offered > current;
}

}  // namespace updater
