// Feeds arbitrary bytes to the manifest reader and to the version and date parsers it relies on.
// Beyond not crashing, whatever is accepted must write back to text that reads the same again.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "integration/updater/manifest.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void versionRoundTrip(std::string_view text) {
  try {
    const updater::Version v = updater::parseVersion(text);
    require(updater::parseVersion(v.toString()) == v);
    require(v.toString() == text);
  } catch (const std::runtime_error&) {
  }
}

void dateRoundTrip(std::string_view text) {
  try {
    const std::string written = updater::formatRfc3339(updater::parseRfc3339(text));
    require(updater::formatRfc3339(updater::parseRfc3339(written)) == written);
  } catch (const std::runtime_error&) {
  }
}

void manifest(std::string_view body) {
  try {
    const updater::Manifest m = updater::readManifest(body);
    const updater::BuildFacts build{"windows", "x86_64", updater::InstallerKind::nsis};
    try {
      const updater::PlatformEntry entry =
          updater::chooseEntry(m, updater::platformKeys(build), {});
      require(!entry.url.empty());
    } catch (const updater::NoEntryError&) {
      require(m.platforms.has_value());
    }
    require(!updater::updateMetadata(1, "1.0.0", m).dump().empty());
  } catch (const updater::NotJsonError&) {
  } catch (const updater::InvalidManifestError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  versionRoundTrip(input);
  dateRoundTrip(input);
  manifest(input);
  return 0;
}
