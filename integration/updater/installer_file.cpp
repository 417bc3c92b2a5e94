/*
 * Creates, fills and later clears the per-update folders. makeUpdateFolder and removeUpdateFolders
 * share one naming pattern: product, version, marker and a six-character suffix. A change to the
 * pattern in one must be made in the other, or old folders are no longer recognised. Creating and
 * writing report failures by exception, while the clean-up skips over them.
 */
#include "integration/updater/installer_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>
#include <system_error>

namespace updater {
namespace {

std::string randomSuffix() {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device source;
  // Both bounds are inclusive, hence the size minus one.
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  // removeUpdateFolders tests for exactly this length and for letters and digits only.
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kAlphabet[pick(source)];
  return suffix;
}

std::filesystem::path fromUtf8(std::string_view text) {
  // Going through u8string makes the path read the text as UTF-8; a plain char string would be
  // read in the system's code page on Windows.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Reads errno, so call it straight after the failed operation, before another call can change the
// value.
[[noreturn]] void failWith(const std::string& what, const std::filesystem::path& path) {
  throw std::filesystem::filesystem_error(what, path,
                                          std::error_code(errno, std::generic_category()));
}

}  // namespace

std::filesystem::path makeUpdateFolder(const std::filesystem::path& tempDir,
                                       std::string_view product, std::string_view version) {
  const std::string stem = std::string(product) + "-" + std::string(version) + "-updater-";
  // A name that already exists is never taken over: someone else may control what is in it.
  for (int attempt = 0;; ++attempt) {
    const std::filesystem::path folder = tempDir / fromUtf8(stem + randomSuffix());
    std::error_code error;
    // create_directory returns false without an error when the folder already exists. Only that
    // case is retried, with a new suffix, up to 100 attempts in all; a real error ends the loop at
    // once.
    if (std::filesystem::create_directory(folder, error)) return folder;
    if (error || attempt == 99) {
      throw std::filesystem::filesystem_error(
          "could not create the update folder", folder,
          error ? error : std::make_error_code(std::errc::file_exists));
    }
  }
}

std::filesystem::path writeInstaller(const std::filesystem::path& folder, std::string_view product,
                                     std::string_view version, std::string_view extension,
                                     std::string_view bytes) {
  const std::filesystem::path file =
      folder / fromUtf8(std::string(product) + "-" + std::string(version) + "-installer" +
                        std::string(extension));
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) failWith("could not create the installer file", file);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings out errors that the destructor would swallow. A failed write above leaves
  // the stream in a failed state, so this one test covers both.
  if (!out.flush()) failWith("could not write the installer file", file);
  return file;
}

void removeUpdateFolders(const std::filesystem::path& tempDir, std::string_view product) noexcept {
  static constexpr std::string_view kMarker = "-updater-";
  const std::string prefix = std::string(product) + "-";
  std::error_code error;
  // The error_code forms keep the iterator from throwing; a folder that cannot be listed simply
  // ends the clean-up.
  for (std::filesystem::directory_iterator it(tempDir, error), end; !error && it != end;
       it.increment(error)) {
    const std::u8string u8name = it->path().filename().u8string();
    const std::string name(u8name.begin(), u8name.end());
    const std::size_t marker = name.rfind(kMarker);
    // For product Quilmara, "Quilmara-1.2.0-updater-Ab3xY9" passes: the marker is at 14, the
    // prefix is 9 long, and 29 - 14 - 9 leaves 6. "Quilmara-updater-Ab3xY9" fails because its
    // marker starts at 8, inside the prefix, so it has no version. The length test must stay ahead
    // of all_of, which steps back six characters from the end.
    if (!name.starts_with(prefix) || marker == std::string::npos || marker < prefix.size() ||
        name.size() - marker - kMarker.size() != 6 ||
        !std::all_of(name.end() - 6, name.end(), [](char c) { return std::isalnum(c) != 0; })) {
      continue;
    }
    std::error_code ignored;
    // symlink_status looks at the entry itself, so a link to a folder does not count as a folder
    // and is left alone.
    if (!std::filesystem::is_directory(it->symlink_status(ignored))) continue;
    std::filesystem::remove_all(it->path(), ignored);
  }
}

std::filesystem::path firstInstallerIn(const std::filesystem::path& folder) {
  // Unlike the clean-up, this iterator throws filesystem_error when the folder cannot be read.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const auto extension = entry.path().extension();
    if (entry.is_regular_file() && (extension == ".exe" || extension == ".msi")) {
      return entry.path();
    }
  }
  return {};
}

}  // namespace updater
