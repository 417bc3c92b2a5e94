#include "windowshell/data_folder.h"

#include <QStandardPaths>

namespace windowshell {

std::string dataFolder(const config::Configuration& config) {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return (base + QStringLiteral("/") + QString::fromStdString(config.identifier())).toStdString();
}

}  // namespace windowshell
