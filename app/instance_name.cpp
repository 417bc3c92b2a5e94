/*
 * Derives a short fixed-length tag from the data folder's path and words a socket folder refusal
 * from the reference catalogue.
 */
#include "app/instance_name.h"

#include <QCryptographicHash>

namespace app {

QString folderTag(const QString& dataFolder) {
  const QByteArray digest =
      QCryptographicHash::hash(dataFolder.toUtf8(), QCryptographicHash::Sha256).toHex();
  // Half of the 64 hex digits: 32 characters keep the path short.
  return QString::fromLatin1(digest.left(32));
}

}  // namespace app

namespace app {

std::string SocketFolderError::userText() const {
  const pages::Catalogue reference(pages::kReferenceLanguage);
  return userText([&reference](std::string_view key, const pages::TextParams& params) {
    return reference.text(key, params);
  });
}

}  // namespace app
