// The versions the updater compares: releases and this program are numbered in Semantic
// Versioning, and an offered release either replaces the running one or not.
#pragma once

#include "text/semver.h"

namespace updater {

using text::parseVersion;
using text::Version;

// Whether the offered version replaces the current one: strictly newer, or merely different when
// downgrades are allowed.
bool isUpdate(const Version& offered, const Version& current, bool allowDowngrades);

}  // namespace updater
