#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <stdexcept>

#include "app/instance_name.h"
#include "platform/folders.h"
#include "platform/system_error.h"

namespace app {
namespace {

// Socket paths are limited to 107 bytes.
constexpr qsizetype kMaxSocketPath = 100;

// What keeps `folder` from being a place only this user can reach; "" when nothing does.
std::string notPrivate(const QByteArray& folder) {
  // Opened without following a link, so that what is checked is the folder itself.
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOTDIR || errno == ELOOP) return "it is not a folder (a link or a file)";
    return platform::systemMessage(errno);
  }
  struct stat status {};
  const bool known = ::fstat(fd, &status) == 0;
  ::close(fd);
  if (!known) return platform::systemMessage(errno);
  if (status.st_uid != ::geteuid()) {
    return "it belongs to user " + std::to_string(status.st_uid) + ", not to this user (" +
           std::to_string(::geteuid()) + ")";
  }
  if ((status.st_mode & 077) != 0) return "other users have access to it";
  return "";
}

// The user's runtime folder, when the session has a usable one: `su` may pass on another
// user's, which is no place for ours.
QString runtimeFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.startsWith(u'/') || !notPrivate(QFile::encodeName(runtime)).empty()) return {};
  return runtime;
}

// <temporary folder>/quilmara-<uid>, made private to the user. The temporary folder is shared:
// anyone may have made that name first, and then it is refused.
QString privateTemporaryFolder() {
  const QString folder = QString::fromStdString(platform::temporaryFolder().string()) +
                         QStringLiteral("/quilmara-%1").arg(::geteuid());
  const QByteArray path = QFile::encodeName(folder);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot make the folder " + folder.toStdString() +
                             " for Quilmara's socket: " + platform::systemMessage(errno));
  }
  const std::string problem = notPrivate(path);
  if (!problem.empty()) {
    throw std::runtime_error("the folder " + folder.toStdString() +
                             " for Quilmara's socket is refused: " + problem +
                             "; remove it, or start Quilmara with XDG_RUNTIME_DIR set to a "
                             "folder of this user's own");
  }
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
