#include "app/instance_name.h"

#include <QCryptographicHash>

namespace app {

QString folderTag(const QString& dataFolder) {
  const QByteArray digest =
      QCryptographicHash::hash(dataFolder.toUtf8(), QCryptographicHash::Sha256).toHex();
  return QString::fromLatin1(digest.left(32));
}

}  // namespace app
