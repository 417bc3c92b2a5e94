/*
 * Compares the trusted comment of a signature with the version and file name of the offered
 * release. It checks the form first, then the version, then the file, and the first mismatch
 * throws with its own message.
 */
#include "integration/updater/release_label.h"

#include <stdexcept>
#include <string>

namespace updater {
namespace {

constexpr std::string_view kVersionField = "version:";
constexpr std::string_view kFileField = "file:";

[[noreturn]] void refuse(const std::string& why) {
  throw std::runtime_error(why);
}

}  // namespace

void checkReleaseLabel(std::string_view trustedComment, const Version& version,
                       std::string_view fileName) {
  // Without a tab, `first` is the whole comment and `second` stays empty, so the prefix test below
  // refuses it.
  const auto tab = trustedComment.find('\t');
  const std::string_view first = trustedComment.substr(0, tab);
  const std::string_view second =
      tab == std::string_view::npos ? std::string_view() : trustedComment.substr(tab + 1);
  if (!first.starts_with(kVersionField) || !second.starts_with(kFileField)) {
    refuse(
        "The signature's trusted comment does not name a release (version:<version>, a tab, "
        "file:<file name>): " +
        std::string(trustedComment));
  }
  const std::string_view signedVersion = first.substr(kVersionField.size());
  const std::string_view signedFile = second.substr(kFileField.size());
  Version parsed;
  try {
    parsed = parseVersion(signedVersion);
  } catch (const std::runtime_error& e) {
    refuse("The signature's trusted comment names an invalid version: " + std::string(e.what()));
  }
  if (parsed != version) {
    refuse("The signature is for version " + std::string(signedVersion) +
           ", not for the offered version " + version.toString());
  }
  // The name is everything after "file:", further tabs included, and is compared byte for byte, so
  // a difference in case is refused.
  if (signedFile != fileName) {
    refuse("The signature is for the file " + std::string(signedFile) + ", not for " +
           std::string(fileName) + " named by the download URL");
  }
}

}  // namespace updater
