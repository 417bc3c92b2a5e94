#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <optional>
#include <stdexcept>

#include "app/instance_name.h"
#include "platform/folders.h"
#include "platform/system_error.h"

namespace app {
namespace {

// Socket paths are limited to 107 bytes.
constexpr qsizetype kMaxSocketPath = 100;

// What keeps a folder from being a place only this user can reach, for the log and, as a key of
// the catalogue and its values, for the user.
struct Problem {
  std::string log, key;
  pages::TextParams params = {};
};

// What keeps `folder` from being a place only this user can reach; nothing when nothing does.
std::optional<Problem> notPrivate(const QByteArray& folder) {
  // Opened without following a link, so that what is checked is the folder itself.
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOTDIR || errno == ELOOP) {
      return Problem{"it is not a folder (a link or a file)", "start.socketFolder.notAFolder"};
    }
    const std::string reason = platform::systemMessage(errno);
    return Problem{reason, "start.socketFolder.notOpened", {{"reason", reason}}};
  }
  struct stat status {};
  const bool known = ::fstat(fd, &status) == 0;
  const int error = errno;
  ::close(fd);
  if (!known) {
    const std::string reason = platform::systemMessage(error);
    return Problem{reason, "start.socketFolder.notExamined", {{"reason", reason}}};
  }
  if (status.st_uid != ::geteuid()) {
    const std::string owner = std::to_string(status.st_uid), self = std::to_string(::geteuid());
    return Problem{"it belongs to user " + owner + ", not to this user (" + self + ")",
                   "start.socketFolder.otherOwner",
                   {{"owner", owner}, {"self", self}}};
  }
  if ((status.st_mode & 077) != 0) {
    return Problem{"other users have access to it", "start.socketFolder.shared"};
  }
  return std::nullopt;
}

[[noreturn]] void refuse(const QString& folder, const Problem& problem) {
  throw SocketFolderError(
      "the folder " + folder.toStdString() + " for Quilmara's socket is refused: " + problem.log +
          "; remove it, or start Quilmara with XDG_RUNTIME_DIR set to a folder of this user's own",
      [folder = folder.toStdString(), problem](const TextOf& text) {
        return text("start.socketFolder.refused",
                    {{"folder", folder}, {"why", text(problem.key, problem.params)}});
      });
}

// The user's runtime folder, when the session has a usable one: `su` may pass on another
// user's, which is no place for ours.
QString runtimeFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.startsWith(u'/') || notPrivate(QFile::encodeName(runtime))) return {};
  return runtime;
}

// <temporary folder>/quilmara-<uid>, made private to the user. The temporary folder is shared:
// anyone may have made that name first, and then it is refused.
QString privateTemporaryFolder() {
  const QString folder = QString::fromStdString(platform::temporaryFolder().string()) +
                         QStringLiteral("/quilmara-%1").arg(::geteuid());
  const QByteArray path = QFile::encodeName(folder);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
    const std::string reason = platform::systemMessage(errno);
    throw SocketFolderError(
        "cannot make the folder " + folder.toStdString() + " for Quilmara's socket: " + reason,
        [folder = folder.toStdString(), reason](const TextOf& text) {
          return text("start.socketFolder.notCreated", {{"folder", folder}, {"reason", reason}});
        });
  }
  if (const auto problem = notPrivate(path)) refuse(folder, *problem);
  return folder;
}

}  // namespace

QString instanceServerName(const QString& dataFolder) {
  const QString name = QStringLiteral("/quilmara-") + folderTag(dataFolder);
  const QString runtime = runtimeFolder();
  if (!runtime.isEmpty() && QFile::encodeName(runtime + name).size() <= kMaxSocketPath) {
    return runtime + name;
  }
  return privateTemporaryFolder() + name;
}

QLocalServer::SocketOptions instanceServerOptions() {
  // With access options Qt makes the socket elsewhere and renames it into place; the folder
  // keeps others out already.
  return QLocalServer::NoOptions;
}

}  // namespace app
