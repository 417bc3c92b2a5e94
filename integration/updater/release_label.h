// What the trusted comment of a release signature vouches for: the release's version and the
// installer's file name, written "version:<version>\tfile:<file name>" (a tab between the two,
// as scripts/release.sh signs). The signature covers the comment, so whoever controls the update
// endpoint cannot pass an older signed installer off as a newer version.
#pragma once

#include <string_view>

#include "integration/updater/versions.h"

namespace updater {

// Throws std::runtime_error unless `trustedComment` has the form above and names `version`
// (compared as semantic versions) and exactly `fileName`.
void checkReleaseLabel(std::string_view trustedComment, const Version& version,
                       std::string_view fileName);

}  // namespace updater
