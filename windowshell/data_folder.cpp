/*
 * Names the per-user data folder and tests that it can be used by creating, filling and removing a
 * small file in it. The first failure to be reported is thrown as a DataFolderError.
 */
#include "windowshell/data_folder.h"

#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

#include "platform/folders.h"

namespace windowshell {
namespace {

using Failure = DataFolderError::Failure;

[[noreturn]] void fail(const QString& folder, Failure failure, const QString& reason) {
  throw DataFolderError(folder.toStdString(), failure, reason.toStdString());
}

}  // namespace

// The base is initialised before the members, so the message is built while `folder` and `reason`
// still hold their text.
DataFolderError::DataFolderError(std::string folder, Failure failure, std::string reason)
    : std::runtime_error(
          "the data folder " + folder + " " +
          (failure == Failure::NotCreated ? "cannot be created" : "cannot be written") + ": " +
          reason),
      folder_(std::move(folder)),
      failure_(failure),
      reason_(std::move(reason)) {}

std::string dataFolder(const config::Configuration& config) {
  // u8string gives UTF-8 on all platforms, where string() would use the narrow encoding on
  // Windows. Its char8_t units are then copied one by one into a plain string.
  const std::u8string folder = (platform::userDataFolder() / config.identifier()).u8string();
  return std::string(folder.begin(), folder.end());
}

void ensureWritableDataFolder(const QString& folder) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
  if (error) fail(folder, Failure::NotCreated, QString::fromStdString(error.message()));

  // A unique name, so that a probe left behind by a crash can never block a later start.
  QTemporaryFile probe(folder + QStringLiteral("/.write-probe-XXXXXX"));
  // The file is removed by hand below, because automatic removal would not report a failure.
  probe.setAutoRemove(false);
  if (!probe.open()) fail(folder, Failure::NotWritten, probe.errorString());
  // A full disk lets the file be created and refuses its first bytes.
  const bool written = probe.write("probe", 5) == 5 && probe.flush();
  // Saved now, since closing and removing the file can change the error text.
  const QString writeError = probe.errorString();
  probe.close();
  const bool removed = probe.remove();
  if (!written) fail(folder, Failure::NotWritten, writeError);
  if (!removed) fail(folder, Failure::NotWritten, probe.errorString());
}

}  // namespace windowshell
