#include <unistd.h>

#include <QDir>

#include "app/instance_name.h"
#include "platform/folders.h"

namespace app {

QString instanceServerName(const QString& dataFolder) {
  // The user's runtime folder is private to them; /tmp is shared, so the name there says whose
  // socket it is. Socket paths are limited to 107 bytes.
  constexpr qsizetype kMaxSocketPath = 100;
  const QString name = QStringLiteral("quilmara-") + folderTag(dataFolder);
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (runtime.startsWith(u'/') && QDir(runtime).exists() &&
      (runtime + u'/' + name).toLocal8Bit().size() <= kMaxSocketPath) {
    return runtime + u'/' + name;
  }
  const QString temporary = QString::fromStdString(platform::temporaryFolder().string());
  return temporary + QStringLiteral("/quilmara-%1-").arg(getuid()) + folderTag(dataFolder);
}

QLocalServer::SocketOptions instanceServerOptions() {
  // With access options Qt makes the socket elsewhere and renames it into place, replacing the
  // socket of a program that runs; the folder and the default mode keep others out already.
  return QLocalServer::NoOptions;
}

}  // namespace app
