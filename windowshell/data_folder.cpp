#include "windowshell/data_folder.h"

#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

#include "platform/folders.h"

namespace windowshell {
namespace {

[[noreturn]] void fail(const QString& folder, const std::string& what, const QString& reason) {
  throw DataFolderError("the data folder " + folder.toStdString() + " " + what + ": " +
                        reason.toStdString());
}

}  // namespace

std::string dataFolder(const config::Configuration& config) {
  const std::u8string folder = (platform::userDataFolder() / config.identifier()).u8string();
  return std::string(folder.begin(), folder.end());
}

void ensureWritableDataFolder(const QString& folder) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
  if (error) fail(folder, "cannot be created", QString::fromStdString(error.message()));

  // A unique name, so that a probe left behind by a crash can never block a later start.
  QTemporaryFile probe(folder + QStringLiteral("/.write-probe-XXXXXX"));
  probe.setAutoRemove(false);
  if (!probe.open()) fail(folder, "cannot be written", probe.errorString());
  // A full disk lets the file be created and refuses its first bytes.
  const bool written = probe.write("probe", 5) == 5 && probe.flush();
  const QString writeError = probe.errorString();
  probe.close();
  const bool removed = probe.remove();
  if (!written) fail(folder, "cannot be written", writeError);
  if (!removed) fail(folder, "cannot be written", probe.errorString());
}

}  // namespace windowshell
