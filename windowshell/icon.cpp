/*
 * Wraps the configured RGBA bytes without copying, then copies them so the icon does not depend on
 * that buffer.
 */
#include "windowshell/icon.h"

#include <QImage>
#include <QPixmap>

namespace windowshell {

QIcon toQIcon(const config::Icon& icon) {
  const QImage image(icon.rgba.data(), config::Icon::kSize, config::Icon::kSize,
                     config::Icon::kSize * 4, QImage::Format_RGBA8888);
  return QIcon(QPixmap::fromImage(image.copy()));
}

}  // namespace windowshell
