// The icon file made for the Windows executable holds the program's mark, pixel for pixel.
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "config/icon.h"

namespace {

TEST(IconFileTest, HoldsTheMarkWithItsTransparency) {
  int argc = 0;
  QGuiApplication application(argc, nullptr);
  const QImage image = QImage(QUILMARA_ICON_FILE).convertToFormat(QImage::Format_RGBA8888);
  ASSERT_FALSE(image.isNull()) << "not readable as an icon";
  const config::Icon mark = config::programIcon();
  ASSERT_EQ(image.width(), config::Icon::kSize);
  ASSERT_EQ(image.height(), config::Icon::kSize);
  int opaque = 0;
  for (int y = 0; y < config::Icon::kSize; ++y) {
    for (int x = 0; x < config::Icon::kSize; ++x) {
      const auto* expected =
          &mark.rgba[static_cast<std::size_t>((y * config::Icon::kSize + x) * 4)];
      const QRgb pixel = image.pixel(x, y);
      EXPECT_EQ(qAlpha(pixel), expected[3]) << x << "," << y;
      if (expected[3] == 0) continue;
      ++opaque;
      // Edge pixels of the drawn artwork are partly transparent; reading them back goes through
      // premultiplied colour, which may round a channel by one.
      const int slack = expected[3] == 255 ? 0 : 1;
      EXPECT_NEAR(qRed(pixel), expected[0], slack) << x << "," << y;
      EXPECT_NEAR(qGreen(pixel), expected[1], slack) << x << "," << y;
      EXPECT_NEAR(qBlue(pixel), expected[2], slack) << x << "," << y;
    }
  }
  EXPECT_GT(opaque, 0);
}

}  // namespace
