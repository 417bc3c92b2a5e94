// The update manifest an endpoint answers with, and the choice of the entry for this build.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "integration/updater/rfc3339.h"
#include "integration/updater/versions.h"

namespace updater {

// The body is not JSON at all: the check stops at once with this error.
struct NotJsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The body is JSON but not a usable manifest: the check remembers it and asks the next endpoint.
struct InvalidManifestError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// No entry for this build: the check fails.
struct NoEntryError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct PlatformEntry {
  std::string url;
  std::string signature;  // base64 of a minisign signature file
};

struct Manifest {
  Version version;
  std::optional<std::string> notes;
  std::optional<DateTime> pubDate;
  std::optional<std::map<std::string, PlatformEntry>> platforms;  // per-platform form
  PlatformEntry flat;          // top-level `url` and `signature`, when `platforms` is absent
  nlohmann::ordered_json raw;  // the whole document
};

// Throws NotJsonError or InvalidManifestError. A member given twice (`name` and `version` count
// as one) in the manifest or a platform entry makes it invalid, and so does an incomplete platform
// entry, even one for another system. Of a platform key given twice, the last entry counts.
Manifest readManifest(std::string_view body);

enum class InstallerKind { deb, rpm, appimage, msi, nsis, none };

// "deb", "rpm", "appimage", "msi", "nsis", or "unknown" for none.
std::string_view installerKindName(InstallerKind kind);

struct BuildFacts {
  std::string target;  // "windows" or "linux"
  std::string arch;    // "x86_64"
  InstallerKind installerKind = InstallerKind::none;
};

// target-arch-kind (left out without a kind), then target-arch.
std::vector<std::string> platformKeys(const BuildFacts& build);

// The entry for this build: the first of `keys` with both URL and signature, or the entry of
// `target` alone when the caller named one. Throws NoEntryError with the check's texts.
PlatformEntry chooseEntry(const Manifest& manifest, const std::vector<std::string>& keys,
                          const std::optional<std::string>& target);

// The update metadata the page receives, members in order: rid, currentVersion, version, date
// (RFC 3339 or null), body (notes or null), rawJson.
nlohmann::ordered_json updateMetadata(std::uint64_t rid, std::string_view currentVersion,
                                      const Manifest& manifest);

}  // namespace updater
